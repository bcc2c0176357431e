// The run-time error vocabulary every layer shares: error numbers, the groups of error codes
// that decide how a report looks, and the ending code of a break. Plain constants, no
// behaviour, so that the pure numbers layer can name the errors it reports.
#pragma once
#include <cstdint>

namespace degcalc::errors {

// Numbered errors (1 to 255) that the program raises.
inline constexpr std::uint16_t error_illegal_function_call = 5;
inline constexpr std::uint16_t error_overflow = 6;
inline constexpr std::uint16_t error_out_of_memory = 7;
inline constexpr std::uint16_t error_division_by_zero = 11;
inline constexpr std::uint16_t error_type_mismatch = 13;
inline constexpr std::uint16_t error_device_io = 57;
inline constexpr std::uint16_t error_input_past_end = 62;

// Error codes from 0x9000 up are special errors, keyed by their message code.
// Below this code a report's location part starts with " in ".
inline constexpr std::uint16_t first_line_number_error = 0x9400;
// From this code up: fatal start-up errors, reported without location or closing prompt.
inline constexpr std::uint16_t first_fatal_start_up_error = 0x9800;

// The ending code of a break is the message code of "*Break*".
inline constexpr std::uint16_t ending_break = 0x800D;

}  // namespace degcalc::errors
