// The extended format (sign, 15-bit exponent with bias 16383, 64-bit significand with an
// explicit integer bit) and the exception flags that its operations report.
#pragma once
#include <cstdint>

#include "errors/error_codes.hpp"

namespace degcalc::numbers {

// The bit image of an extended value, in the x87 layout.
struct Extended {
  std::uint64_t significand = 0;    // bit 63 is the explicit integer bit
  std::uint16_t sign_exponent = 0;  // bit 15 sign, bits 14..0 biased exponent

  friend bool operator==(const Extended&, const Extended&) = default;
};

inline constexpr std::uint16_t extended_sign_bit = 0x8000;
// The mask of the biased exponent, and the field of infinities and NaNs.
inline constexpr std::uint16_t extended_exponent_field = 0x7FFF;
inline constexpr std::int32_t extended_bias = 16383;
inline constexpr std::uint64_t extended_integer_bit = 0x8000000000000000;
inline constexpr std::uint64_t extended_quiet_bit = 0x4000000000000000;  // of a NaN

constexpr std::int32_t biased_exponent(const Extended& x) { return x.sign_exponent & extended_exponent_field; }

// Exception flags, at the bit positions of the x87 status word.
using Flags = unsigned;
inline constexpr Flags flag_invalid = 0x01;
inline constexpr Flags flag_denormal = 0x02;
inline constexpr Flags flag_divide_by_zero = 0x04;
inline constexpr Flags flag_overflow = 0x08;
inline constexpr Flags flag_underflow = 0x10;
inline constexpr Flags flag_inexact = 0x20;
inline constexpr Flags all_flags = 0x3F;

// The run-time error that raised flags stand for: 0 when none of them is an error,
// 6 ("Overflow") for invalid operation or overflow, 11 ("Division by zero").
// Invalid operation is checked first, then division by zero, then overflow.
constexpr unsigned error_for(Flags flags) {
  if (flags & flag_invalid) return errors::error_overflow;
  if (flags & flag_divide_by_zero) return errors::error_division_by_zero;
  if (flags & flag_overflow) return errors::error_overflow;
  return 0;
}

}  // namespace degcalc::numbers
