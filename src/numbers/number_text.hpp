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
// and the top eight significand bits of the widened value.
int decimal_exponent_estimate(Extended widened);

// The 16-digit string of a finite, non-zero Single magnitude (sign bit clear), before any
// digit is dropped: digits has exactly 16 digits and the value is about digits * 10^q.
template <ExtendedUnit U>
DigitString sixteen_digits(std::uint32_t magnitude_bits);

// Seven significant digits from the 16: the eighth digit rounds half-up (12345665 keeps
// 1234567), a carry out of all seven leaves the single digit 1, and trailing zeros go.
DigitString seven_digits(DigitString sixteen);

// The fast path for magnitudes in [2^-50, 2^23): the value f * 2^-k (f the 24-bit significand,
// 1 <= k <= 73) times 10^(16 - e0), e0 the same estimate, is an exact 128-bit fixed-point
// number X; the exact path's sixteen digits are floor(X + c) with c within 0.0034 of
// 922 * 2^-64 * 10^16 = 0.4998 (its scaling errs by a few units in 2^-64), so its seven digits
// are floor((floor(X) + 5 * 10^8) / 10^9) unless floor(X) + 5 * 10^8 + 1 is a multiple of
// 10^9. From X >= 10^16 on, the exact path pushes the value down one decade, and so does the
// fast path (X / 10 with e0 + 1); X just below 10^16, where that is not sure, goes to the exact
// path, like every magnitude outside the domain. False when not taken. The
// long test number_text_fast_long tries every magnitude.
inline constexpr int number_text_fast_lowest_binade = -50;
inline constexpr int number_text_fast_highest_binade = 22;
bool seven_digits_fast(std::uint32_t magnitude_bits, DigitString& seven);

// The sign position and the body of a final digit string (at most seven digits).
std::string_view lay_out_number_text(bool negative, const DigitString& string, NumberTextBuffer& buffer);

template <ExtendedUnit U>
std::string_view number_text(float value, NumberTextBuffer& buffer);

}  // namespace degcalc::numbers
