// One line of a batch: up to three comma-separated fields (degrees, minutes, seconds), each
// read by the field reader as an answer is, through the formula, to one output line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "batch/line_stream.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::batch {

// "ERROR: Type mismatch" and its line feed is the longest output line.
inline constexpr std::size_t longest_output_line = 32;


// `line` holds `length` bytes without their line end and is followed by a zero byte.
// Missing trailing fields are 0; a fourth field, or a field that is not a number, refuses the
// line ("ERROR: Redo from start"); an error of a field or of the formula gives "ERROR: " and
// its message. A result is its number text without the sign position's blank.
// `out` has room for longest_output_line bytes.
LineOutcome convert_line(const numbers::Arithmetic& arithmetic, const std::uint8_t* line,
                         std::size_t length, char* out);

// "ERROR: Redo from start": the line of a refused input line.
LineOutcome refused_line(char* out);

}  // namespace degcalc::batch
