// The number text's stages: the decimal exponent estimate, the scaling, the sixteen digits of
// the bias-lifted fraction, the rounding to seven digits and the layout.
#include "numbers/number_text.hpp"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "numbers/byte_words.hpp"
#include "numbers/conversion_unit.hpp"
#include "numbers/fast_paths.hpp"
#include "numbers/format.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/power_of_ten.hpp"
#include "numbers/soft_unit.hpp"

namespace degcalc::numbers {
namespace {

// A scaled value at or above this limit would round to 1.0 once the bias is added, which has
// no first digit: it is pushed down one decade instead. L = 1 - 922 * 2^-64.
constexpr Extended number_text_limit{0xFFFFFFFFFFFFFC66, 0x3FFE};
// 922 * 2^-64, a little under half a unit in the 16th decimal place: it lifts a fraction
// that the scaling left just below a decimal boundary (0.0999.. for 0.1) over it.
constexpr std::uint64_t number_text_rounding_bias = 922;

}  // namespace

int decimal_exponent_estimate(Extended widened) {
  return decimal_exponent_estimate(static_cast<std::uint32_t>(biased_exponent(widened)),
                                   static_cast<std::uint32_t>(widened.significand >> 56));
}

namespace {

// The first 16 decimal digits of y + bias, truncated, for 2^-4 <= y < L. They come from the
// exact fixed-point fraction with 64 bits after the point and 8 guard bits below them; taking
// them all at once as floor(fraction * 10^16) gives the same digits as 16 steps of
// multiply-by-ten, since each step only moves the integer part out.
constexpr std::uint64_t sixteen_fraction_digits(Extended y) {
  constexpr int guard_bits = 8;
  constexpr int fraction_bits = 64 + guard_bits;
  const int shift = biased_exponent(y) - extended_bias + 1 + guard_bits;
  assert(shift >= 5 && shift <= 8);  // 2^-4 <= y < 1
  unsigned __int128 fraction = static_cast<unsigned __int128>(y.significand) << shift;
  fraction += static_cast<unsigned __int128>(number_text_rounding_bias) << guard_bits;
  constexpr std::uint64_t ten_to_16 = 10'000'000'000'000'000ull;
  return static_cast<std::uint64_t>((fraction * ten_to_16) >> fraction_bits);
}

// The extended image of a finite, non-zero Single magnitude, widened exactly: the estimate
// reads it without a store from the unit.
constexpr Extended widened_image(std::uint32_t magnitude_bits) {
  constexpr int fraction_bits = single_format.fraction_bits();
  const std::int32_t field = single_format.exponent_field(magnitude_bits);
  const auto fraction = static_cast<std::uint32_t>(magnitude_bits & single_format.fraction_mask());
  if (field != 0) {
    const std::uint64_t significand = fraction | (std::uint32_t{1} << fraction_bits);
    return {significand << (63 - fraction_bits),
            static_cast<std::uint16_t>(field - single_format.bias() + extended_bias)};
  }
  // A subnormal's leading one is bit 0 to 22; bit 0 stands for 2^-149.
  const int leading = std::bit_width(fraction) - 1;
  const int lowest_exponent = 1 - single_format.bias() - fraction_bits;
  return {static_cast<std::uint64_t>(fraction) << (63 - leading),
          static_cast<std::uint16_t>(leading + lowest_exponent + extended_bias)};
}

}  // namespace

template <ExtendedUnit U>
DigitString sixteen_digits(std::uint32_t magnitude_bits) {
  assert(magnitude_bits != 0 && !single_format.is_special(magnitude_bits) && !(magnitude_bits & single_format.sign_bit()));
  using C = ConversionUnit<U>;
  [[maybe_unused]] typename C::Environment environment;
  int exponent = decimal_exponent_estimate(widened_image(magnitude_bits));
  typename U::value scaled = scale_by_power_of_ten<U>(C::from_single(magnitude_bits), -exponent);
  Extended image = C::bits(scaled);
  if (at_least(image, number_text_limit)) {
    ++exponent;
    image = C::bits(C::mul(scaled, C::from_bits(power_of_ten_table[power_of_ten_negative])));
  }
  return {sixteen_fraction_digits(image), 16, exponent - 16};
}

namespace {

// Drops the trailing zeros of a digit string, one power of ten at a time.
constexpr DigitString without_trailing_zeros(DigitString string) {
  while (string.count > 1 && string.digits % 10 == 0) {
    string.digits /= 10;
    --string.count;
    ++string.q;
  }
  return string;
}

// The fast digits as a digit string, their trailing zeros gone.
DigitString trimmed(const SevenDigits& seven) {
  return without_trailing_zeros({seven.digits, 7, seven.before_point - 7});
}

}  // namespace

bool seven_digits_fast(std::uint32_t magnitude_bits, DigitString& seven) {
  SevenDigits untrimmed;
  if (!seven_digits_untrimmed(magnitude_bits, untrimmed)) return false;
  seven = trimmed(untrimmed);
  return true;
}

DigitString seven_digits(DigitString sixteen) {
  assert(sixteen.count == 16);
  constexpr std::uint64_t dropped_unit = 1'000'000'000;  // the nine digits after the seventh
  constexpr std::uint64_t carried_past_seven = 10'000'000;  // 9999999 + 1
  DigitString seven{sixteen.digits / dropped_unit, 7, sixteen.q + 9};
  if (sixteen.digits % dropped_unit >= dropped_unit / 2) ++seven.digits;
  if (seven.digits == carried_past_seven) seven = {1, 1, seven.q + 7};
  return without_trailing_zeros(seven);
}

namespace {

// Appends bytes to the fixed buffer; it never holds more than 13 of them.
struct Writer {
  NumberTextBuffer& buffer;
  std::uint8_t length = 0;
  void put(char byte) { buffer.bytes[length++] = byte; }
  void put(std::string_view text) {
    for (char byte : text) put(byte);
  }
  void zeros(int how_many) {
    for (int i = 0; i < how_many; ++i) put('0');
  }
  std::string_view finish() {
    buffer.bytes[length] = '\0';
    buffer.length = length;
    return buffer.text();
  }
};

// "00" .. "99", for writing two digits per division.
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The count digits of a digit string, most significant first.
struct Digits {
  char text[16];
  explicit Digits(const DigitString& string) {
    std::uint64_t rest = string.digits;
    int end = string.count;
    for (; end >= 2; end -= 2, rest /= 100) std::memcpy(text + end - 2, &digit_pairs[2 * (rest % 100)], 2);
    if (end == 1) text[0] = static_cast<char>('0' + rest % 10);
  }
  std::string_view slice(int from, int to) const { return {text + from, static_cast<std::size_t>(to - from)}; }
};

void plain_form(Writer& out, const DigitString& string, const Digits& digits) {
  const int before_point = string.q + string.count;
  if (before_point <= 0) {
    out.put('.');
    out.zeros(-before_point);
    out.put(digits.slice(0, string.count));
  } else if (string.count <= before_point) {
    out.put(digits.slice(0, string.count));
    out.zeros(before_point - string.count);
  } else {
    out.put(digits.slice(0, before_point));
    out.put('.');
    out.put(digits.slice(before_point, string.count));
  }
}

void exponent_form(Writer& out, const DigitString& string, const Digits& digits) {
  out.put(digits.text[0]);
  if (string.count > 1) {
    out.put('.');
    out.put(digits.slice(1, string.count));
  }
  const int exponent = string.q + string.count - 1;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  out.put('E');
  out.put(exponent < 0 ? '-' : '+');
  out.put(static_cast<char>('0' + magnitude / 10));
  out.put(static_cast<char>('0' + magnitude % 10));
}

// The texts of infinities and NaNs, which the procedure never prints but which still get one.
// A NaN is named by its binary64 widening: the default NaN of invalid operations (sign and
// quiet bit only) is "indefinite".
std::string_view non_finite_body(std::uint32_t bits) {
  const std::uint64_t fraction = bits & single_format.fraction_mask();
  if (fraction == 0) return "1.#INF";
  constexpr int align = double_format.fraction_bits() - single_format.fraction_bits();
  const std::uint64_t widened = ((bits & single_format.sign_bit()) ? double_format.sign_bit() : 0) |
                                double_format.infinity() | double_format.quiet_bit() | (fraction << align);
  constexpr std::uint64_t indefinite = double_format.sign_bit() | double_format.infinity() | double_format.quiet_bit();
  return widened == indefinite ? "1.#IND" : "1.#NAN";
}

}  // namespace

std::string_view lay_out_number_text(bool negative, const DigitString& string, NumberTextBuffer& buffer) {
  assert(string.count >= 1 && string.count <= 7);
  Writer out{buffer};
  out.put(negative ? '-' : ' ');
  const Digits digits(string);
  const bool exponent_needed = string.q > 7 || string.q < -7 || string.q + string.count > 7;
  if (exponent_needed) exponent_form(out, string, digits);
  else plain_form(out, string, digits);
  return out.finish();
}

bool number_text_fast_rest(float value, const SevenDigits* seven, NumberTextBuffer& buffer) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const auto magnitude = static_cast<std::uint32_t>(bits & single_format.magnitude_mask());
  const bool negative = (bits & single_format.sign_bit()) != 0;
  if (magnitude == 0) {
    lay_out_number_text(false, DigitString{}, buffer);
    return true;
  }
  if (single_format.is_special(magnitude)) {
    Writer out{buffer};
    out.put(negative ? '-' : ' ');
    out.put(non_finite_body(bits));
    out.finish();
    return true;
  }
  if (!seven) return false;
  lay_out_number_text(negative, trimmed(*seven), buffer);
  return true;
}

template <ExtendedUnit U>
std::string_view number_text(float value, NumberTextBuffer& buffer) {
  if (number_text_fast(value, buffer)) return buffer.text();
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const auto magnitude = static_cast<std::uint32_t>(bits & single_format.magnitude_mask());
  const bool negative = (bits & single_format.sign_bit()) != 0;
  return lay_out_number_text(negative, seven_digits(sixteen_digits<U>(magnitude)), buffer);
}

template DigitString sixteen_digits<SoftUnit>(std::uint32_t magnitude_bits);
template std::string_view number_text<SoftUnit>(float value, NumberTextBuffer& buffer);
#if DEGCALC_HARD_UNIT
template DigitString sixteen_digits<HardUnit>(std::uint32_t magnitude_bits);
template std::string_view number_text<HardUnit>(float value, NumberTextBuffer& buffer);
#endif

}  // namespace degcalc::numbers
