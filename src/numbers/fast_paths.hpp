// The conversions' fast paths that need no extended unit, for loops over many values (the
// batch mode's common lines): each gives the bits that both units give wherever it is taken
// and declines everywhere else, where the caller takes the unit's own conversion. The reader,
// the formula and the number text's common form are inline, so that such a loop gets them in
// its own body (nothing is inlined across files at link time).
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "numbers/byte_words.hpp"
#include "numbers/extended.hpp"
#include "numbers/format.hpp"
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
  // The words at the field and one byte on are loaded together and the sign chooses between
  // them, so that reading the sign does not hold up the digits.
  const std::uint64_t from_field = load_byte_word(field), after_sign = load_byte_word(field + 1);
  const bool negative = static_cast<std::uint8_t>(from_field) == '-';
  const std::uint8_t* at = field + negative;
  const std::uint64_t lowered = (negative ? after_sign : from_field) ^ every_byte('0');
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

// The decimal exponent estimate of the number text (number_text.hpp) from the biased
// exponent of the widened value and its top eight significand bits: S = E * 19728 + 77 *
// floor(E / 256) + 154 * t - 323162868, about log10 of the value in 16.16 fixed point (19728
// is log10(2) * 2^16), with a correction every 256 binades and a linear step over the top
// bits t. The sum wraps as 32-bit two's complement would; e0 is its signed upper half.
constexpr int decimal_exponent_estimate(std::uint32_t biased, std::uint32_t top_bits) {
  constexpr std::uint32_t per_binade = 0x4D10, per_256_binades = 0x4D, per_top_bit_step = 0x9A;
  constexpr std::uint32_t offset = 0x134312F4;
  const std::uint32_t sum = biased * per_binade + per_256_binades * (biased / 256) + per_top_bit_step * top_bits - offset;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum >> 16));
}

// The number text's fast digits, for magnitudes in [2^-50, 2^23): the value f * 2^-k (f the
// 24-bit significand, 1 <= k <= 73) times 10^(16 - e0), e0 the estimate above, is an exact
// 128-bit fixed-point number X; the exact path's sixteen digits are floor(X + c) with c within
// 0.0034 of 922 * 2^-64 * 10^16 = 0.4998 (its scaling errs by a few units in 2^-64), so its
// seven digits are floor((floor(X) + 5 * 10^8) / 10^9) unless floor(X) + 5 * 10^8 + 1 is a
// multiple of 10^9. From X >= 10^16 on, the exact path pushes the value down one decade, and
// so does the fast path (X / 10 with e0 + 1); X just below 10^16, where that is not sure, goes
// to the exact path, like every magnitude outside the domain. The long test
// number_text_fast_long tries every magnitude.
inline constexpr int number_text_fast_lowest_binade = -50;
inline constexpr int number_text_fast_highest_binade = 22;

// Seven digits before the trailing zeros go: 10^6 <= digits < 10^7, the value
// 0.d1..d7 * 10^before_point.
struct SevenDigits {
  std::uint64_t digits;
  int before_point;
};

// The powers of ten that X needs: 10^(16 - e0), e0 at least the estimate of 2^-50.
inline constexpr int number_text_fast_powers = 32;
inline constexpr std::array<unsigned __int128, number_text_fast_powers> number_text_fast_power_of_ten = [] {
  std::array<unsigned __int128, number_text_fast_powers> powers{};
  unsigned __int128 power = 1;
  for (unsigned __int128& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();
static_assert(single_format.fraction_bits() - number_text_fast_highest_binade >= 1 &&
              single_format.fraction_bits() - number_text_fast_lowest_binade <= 127);

// The fast digits of a Single magnitude (sign bit clear), or false where they are not taken:
// outside the domain (zero, subnormals, infinities and NaNs among them) and next to a boundary.
inline bool seven_digits_untrimmed(std::uint32_t magnitude_bits, SevenDigits& seven) {
  constexpr int fraction_bits = single_format.fraction_bits();
  const std::int32_t field = single_format.exponent_field(magnitude_bits);
  const std::int32_t binade = field - single_format.bias();
  if (binade < number_text_fast_lowest_binade || binade > number_text_fast_highest_binade) return false;
  const int shift = fraction_bits - binade;  // the value is significand * 2^-shift, 1 <= shift <= 73
  const auto fraction = static_cast<std::uint32_t>(magnitude_bits & single_format.fraction_mask());
  const std::uint64_t significand = fraction | (std::uint64_t{1} << fraction_bits);
  // The widened value's biased exponent and top eight significand bits (the leading one and
  // the seven fraction bits below it): the domain holds normal values only.
  const auto biased = static_cast<std::uint32_t>(field - single_format.bias() + extended_bias);
  int exponent = decimal_exponent_estimate(biased, static_cast<std::uint32_t>(significand >> (fraction_bits - 7)));
  if (16 - exponent < 1 || 16 - exponent >= number_text_fast_powers) return false;  // room for a decade down
  // floor(X) for 10^(16 - exponent); 10^31 * 2^24 < 2^128, so the product is exact.
  const auto power = static_cast<std::size_t>(16 - exponent);
  std::uint64_t whole = static_cast<std::uint64_t>((significand * number_text_fast_power_of_ten[power]) >> shift);
  // X >= 10^16: the exact path surely pushes the value down a decade, and floor(X / 10) is
  // floor(floor(X) / 10). Chosen without a branch, as either case is common.
  constexpr std::uint64_t ten_to_16 = 10'000'000'000'000'000ull;
  const bool down = whole >= ten_to_16;
  whole = down ? whole / 10 : whole;
  exponent += down;
  constexpr std::uint64_t dropped_unit = 1'000'000'000, half_dropped = dropped_unit / 2;
  if (whole >= ten_to_16 - 2 || (whole + half_dropped + 1) % dropped_unit == 0) return false;
  seven = {(whole + half_dropped) / dropped_unit, exponent};
  if (seven.digits == 10'000'000) seven = {1'000'000, exponent + 1};  // carried past seven digits
  return true;
}

// Whether fast digits give the plain form with one to seven digits before the point (no
// exponent, no leading point).
inline bool plain_form_fast(const SevenDigits& seven) { return seven.before_point >= 1 && seven.before_point <= 7; }

// The seven digits of 10^6 <= digits < 10^7 as digit values, the first in the lowest byte, the
// top byte clear: 4-digit halves in 32-bit lanes, 2-digit quarters in 16-bit lanes, then single
// digits in bytes, each split by a multiplication that stays inside its lane (x / 100 is
// x * 5243 >> 19 below 10^4, x / 10 is x * 103 >> 10 below 100).
inline std::uint64_t seven_digit_values(std::uint64_t digits) {
  const std::uint64_t halves = digits / 10000 | (digits % 10000) << 32;
  const std::uint64_t hundreds = (halves * 5243 >> 19) & 0x0000007F0000007Full;
  const std::uint64_t quarters = hundreds | (halves - hundreds * 100) << 16;
  const std::uint64_t tens = (quarters * 103 >> 10) & every_byte(0x0F) & 0x00FF00FF00FF00FFull;
  const std::uint64_t eight = tens | (quarters - tens * 10) << 8;  // the first digit is a leading zero
  return eight >> 8;
}

// The plain form's text after the sign position: the digits before the point, then the point
// and the rest up to the last non-zero digit, when there is one; 1 to 8 bytes in the low bytes
// of a word, the bytes above them unspecified. The trailing zeros are found from the highest
// non-zero digit byte.
struct PlainBody {
  std::uint64_t bytes;
  int length;
};

inline PlainBody plain_body(const SevenDigits& seven) {
  const std::uint64_t values = seven_digit_values(seven.digits);
  const int k = seven.before_point;
  const std::uint64_t non_zero = (values + every_byte(0x7F)) & every_byte(0x80);  // digits are 0..9
  const int last = (63 - std::countl_zero(non_zero)) / 8;  // the first digit is never 0
  const std::uint64_t text = values + (every_byte('0') & low_bytes(7));
  if (last < k) return {text, k};
  // k < 7: the point goes after digit k and the rest moves up a byte.
  return {(text & low_bytes(k)) | std::uint64_t{'.'} << (8 * k) | (text & ~low_bytes(k)) << 8, last + 2};
}

// The number text (number_text.hpp) wherever its fast digits are taken, and for zero,
// infinities and NaNs; false, with the buffer unspecified, for the rest. The plain form with
// one to seven digits before the point is inline; the other forms are number_text_fast_rest's,
// given the fast digits when they were taken (else null). number_text() of each unit takes it
// first, so the exhaustive number text test tries it on every Single.
bool number_text_fast_rest(float value, const SevenDigits* seven, NumberTextBuffer& buffer);

inline bool number_text_fast(float value, NumberTextBuffer& buffer) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  SevenDigits seven;
  const bool taken = seven_digits_untrimmed(static_cast<std::uint32_t>(bits & single_format.magnitude_mask()), seven);
  if (!taken || !plain_form_fast(seven)) return number_text_fast_rest(value, taken ? &seven : nullptr, buffer);
  const PlainBody body = plain_body(seven);
  buffer.bytes[0] = (bits & single_format.sign_bit()) ? '-' : ' ';
  store_byte_word(buffer.bytes + 1, body.bytes);
  buffer.bytes[body.length + 1] = '\0';
  buffer.length = static_cast<std::uint8_t>(body.length + 1);
  return true;
}

}  // namespace degcalc::numbers
