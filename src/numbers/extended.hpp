// The extended format (sign, 15-bit exponent with bias 16383, 64-bit significand with an
// explicit integer bit) and the exception flags that its operations report.
#pragma once
#include <cstdint>

namespace degcalc::numbers {

// The bit image of an extended value, in the x87 layout.
struct Extended {
  std::uint64_t significand = 0;    // bit 63 is the explicit integer bit
  std::uint16_t sign_exponent = 0;  // bit 15 sign, bits 14..0 biased exponent

  friend bool operator==(const Extended&, const Extended&) = default;
};

// Exception flags, at the bit positions of the x87 status word.
using Flags = unsigned;
inline constexpr Flags flag_invalid = 0x01;
inline constexpr Flags flag_denormal = 0x02;
inline constexpr Flags flag_divide_by_zero = 0x04;
inline constexpr Flags flag_overflow = 0x08;
inline constexpr Flags flag_underflow = 0x10;
inline constexpr Flags flag_inexact = 0x20;

// The run-time error that raised flags stand for: 0 when none of them is an error,
// 6 ("Overflow") for invalid operation or overflow, 11 ("Division by zero").
// Invalid operation is checked first, then division by zero, then overflow.
constexpr unsigned error_for(Flags flags) {
  if (flags & flag_invalid) return 6;
  if (flags & flag_divide_by_zero) return 11;
  if (flags & flag_overflow) return 6;
  return 0;
}

}  // namespace degcalc::numbers
