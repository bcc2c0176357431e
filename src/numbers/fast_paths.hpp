// The conversions' fast paths that need no extended unit, for loops over many values (the
// batch mode's common lines): each gives the bits that both units give wherever it is taken
// and declines everywhere else, where the caller takes the unit's own conversion. The reader
// and the formula are inline, so that such a loop gets them in its own body (nothing is
// inlined across files at link time).
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numbers/byte_words.hpp"
#include "numbers/results.hpp"

namespace degcalc::numbers {

// 10^0 .. 10^7, each exact in binary64, for the plain fields and the field reader's fast path.
inline constexpr std::array<double, 8> exact_binary64_powers = [] {
  std::array<double, 8> powers{};
  double power = 1.0;
  for (double& entry : powers) {
    entry = power;
    power *= 10.0;
  }
  return powers;
}();

// A plain field: an optional "-", then at most plain_field_digits digits with at most one
// point among them, at least one digit. Its mantissa M (all its digits) is below 10^7 and it
// has at most seven digits after the point, so its Single is the field reader's fast path's
// (M, or M / 10^k in binary64, then to Single; its header says why those bits are the exact
// path's). The digits are found and read eight bytes at a time. Returns the byte after the
// field's text, with `value` set, or nullptr when the text is not a plain field; the value is
// the field reader's when that byte is a comma or the end of the line. Reads no byte at or
// beyond field + plain_field_reach. The long test plain_field_long tries every plain field.
inline constexpr int plain_field_digits = 7;
inline constexpr int plain_field_reach = 10;

// Where the first byte that is not a digit lies among eight (8 when all are), with '0'
// already taken away from each by xor, which leaves a digit 0..9: any other byte has its high
// nibble set, or gets it by adding 6. A carry out of a byte reaches only the bytes above the
// first non-digit.
inline int first_non_digit(std::uint64_t lowered) {
  const std::uint64_t not_digit = (lowered | (lowered + every_byte(6))) & every_byte(0xF0);
  return std::countr_zero(not_digit) / 8;
}

// The number that the first `count` (1..8) digit values make, the first (lowest) byte the most
// significant: moved up so that the bytes above them drop out and zeros lead, then pairs,
// fours and eights of digits are joined by multiplications whose parts never overlap.
inline std::uint32_t digits_number(std::uint64_t digit_values, int count) {
  std::uint64_t word = digit_values << (8 * (8 - count));
  word = word * 10 + (word >> 8);  // each even byte: a two-digit number
  constexpr std::uint64_t pairs = 0x000000FF000000FFull;
  constexpr std::uint64_t first_and_third = 100 + (1000000ull << 32), second_and_fourth = 1 + (10000ull << 32);
  return static_cast<std::uint32_t>(((word & pairs) * first_and_third + ((word >> 16) & pairs) * second_and_fourth) >> 32);
}

inline const std::uint8_t* read_plain_field(const std::uint8_t* field, float& value) {
  const bool negative = *field == '-';
  const std::uint8_t* at = field + negative;
  const std::uint64_t lowered = load_byte_word(at) ^ every_byte('0');
  const int whole = first_non_digit(lowered);
  if (whole > plain_field_digits) return nullptr;
  std::uint64_t digit_values = lowered;
  int count = whole;
  if (at[whole] == '.') {
    // The point taken out: the bytes after it move down one and the ninth comes in on top.
    digit_values = (lowered & low_bytes(whole)) | ((lowered >> 8) & ~low_bytes(whole)) |
                   std::uint64_t{static_cast<std::uint8_t>(at[8] ^ '0')} << 56;
    count = first_non_digit(digit_values);
    if (count > plain_field_digits) return nullptr;
    ++at;
  }
  if (count == 0) return nullptr;
  const int after_point = count - whole;
  at += count;
  const std::uint32_t mantissa = digits_number(digit_values, count);
  // No non-zero digit is +0 whatever the sign; M is exact in binary64, and so is 10^k.
  const auto magnitude = after_point == 0 ? static_cast<float>(mantissa)
                                          : static_cast<float>(mantissa / exact_binary64_powers[after_point]);
  value = mantissa == 0 ? 0.0f : negative ? -magnitude : magnitude;
  return at;
}

// The formula in binary64 (formula.hpp): the same four steps, t4 their sum, and a guard:
// with S = |t1| + |t2| + |t3| + |t4|, the binary64 t4 lies within 2^-53 * S * (1 + 2^-50) of
// the exact real sum and the extended t4 within 2^-64 * S * (1 + 2^-50), so both lie within
// 2^-53 * S * (1 + 2^-10) of each other. The radius R = 2^-51 * S, less the rounding of
// t4 - R and t4 + R (at most 2^-53 * (S + R)), still spans that. When t4 - R and t4 + R round
// to the same finite Single (the same bits, so that +0 and -0 differ), the extended t4
// between them rounds to it too, rounding being monotone, and the store cannot overflow.
// Otherwise false, and the exact path decides. No step can underflow in binary64: the
// smallest Single over 3600 is far above its range.
inline constexpr double formula_fast_radius = 0x1p-51;
inline bool formula_fast(float degrees, float minutes, float seconds, float& result) {
  const double d = degrees, m = minutes, s = seconds;  // exact widenings
  const double t1 = m / 60.0, t2 = t1 + d, t3 = s / 3600.0, t4 = t2 + t3;
  const double radius = formula_fast_radius * (std::fabs(t1) + std::fabs(t2) + std::fabs(t3) + std::fabs(t4));
  const float low = static_cast<float>(t4 - radius), high = static_cast<float>(t4 + radius);
  if (std::bit_cast<std::uint32_t>(low) != std::bit_cast<std::uint32_t>(high) || !std::isfinite(low)) return false;
  result = low;
  return true;
}

// The number text (number_text.hpp) wherever its fast digits are taken (magnitudes from
// 2^-50 to 2^23 but for a few next to a rounding boundary), and for zero, infinities and NaNs;
// false, with the buffer unspecified, for the rest. A plain form with one to seven digits
// before the point is laid out eight bytes at a time. number_text() of each unit takes it
// first, so the exhaustive number text test tries it on every Single.
bool number_text_fast(float value, NumberTextBuffer& buffer);

}  // namespace degcalc::numbers
