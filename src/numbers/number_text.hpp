// The number text of a Single: a sign position, then at most seven significant digits in the
// plain form (" 12.5", " .0000001") or the exponent form (" 1.5E-07"), in one fixed buffer.
// The stages (estimate, scale, sixteen digits, seven digits, layout) are declared here for
// their tests; they are defined in number_text.cpp, the unit templates for HardUnit (where it
// exists) and SoftUnit.
#pragma once
#include <cstdint>
#include <string_view>

#include "numbers/extended.hpp"
#include "numbers/results.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// The value digits * 10^q, written with `count` decimal digits (the first one never 0, except
// for the value zero, whose string is the one digit 0).
struct DigitString {
  std::uint64_t digits = 0;
  int count = 1;
  int q = 0;
  friend bool operator==(const DigitString&, const DigitString&) = default;
};

// The decimal exponent e0 with 0.1 <= value * 10^-e0 < 10, estimated from the biased exponent
// and the top eight significand bits of the widened value (fast_paths.hpp).
int decimal_exponent_estimate(Extended widened);

// The 16-digit string of a finite, non-zero Single magnitude (sign bit clear), before any
// digit is dropped: digits has exactly 16 digits and the value is about digits * 10^q.
template <ExtendedUnit U>
DigitString sixteen_digits(std::uint32_t magnitude_bits);

// Seven significant digits from the 16: the eighth digit rounds half-up (12345665 keeps
// 1234567), a carry out of all seven leaves the single digit 1, and trailing zeros go.
DigitString seven_digits(DigitString sixteen);

// The fast digits (fast_paths.hpp) with their trailing zeros gone; false when not taken.
bool seven_digits_fast(std::uint32_t magnitude_bits, DigitString& seven);

// The sign position and the body of a final digit string (at most seven digits).
std::string_view lay_out_number_text(bool negative, const DigitString& string, NumberTextBuffer& buffer);

template <ExtendedUnit U>
std::string_view number_text(float value, NumberTextBuffer& buffer);

}  // namespace degcalc::numbers
