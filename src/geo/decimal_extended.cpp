// Exact decimal to extended: the digits as one big integer over a power of ten, divided out
// to a 64-bit significand with the remainder deciding the rounding.
#include "geo/decimal_extended.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace degcalc::geo {
namespace {

// Unsigned integers of five 64-bit limbs, least significant first: 10^49 * 2^200 is the
// largest product formed, well inside 320 bits... (2^163 numerators shifted to about 2^199).
struct Wide {
  std::array<std::uint64_t, 5> limb{};

  static Wide of(std::uint64_t value) {
    Wide w;
    w.limb[0] = value;
    return w;
  }
  void multiply_add(std::uint64_t factor, std::uint64_t addend) {
    unsigned __int128 carry = addend;
    for (std::uint64_t& l : limb) {
      carry += static_cast<unsigned __int128>(l) * factor;
      l = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
  }
  int bit_length() const {
    for (int i = static_cast<int>(limb.size()) - 1; i >= 0; --i)
      if (limb[i] != 0) return i * 64 + 64 - std::countl_zero(limb[i]);
    return 0;
  }
  bool is_zero() const { return bit_length() == 0; }
  // count is 0 to 319; bits shifted past the top are lost (callers keep below 320 bits).
  Wide shifted_left(int count) const {
    Wide w;
    const int words = count / 64, bits = count % 64;
    for (int i = static_cast<int>(limb.size()) - 1; i >= words; --i) {
      std::uint64_t v = limb[i - words] << bits;
      if (bits != 0 && i - words - 1 >= 0) v |= limb[i - words - 1] >> (64 - bits);
      w.limb[i] = v;
    }
    return w;
  }
  friend bool operator<(const Wide& a, const Wide& b) {
    for (int i = static_cast<int>(a.limb.size()) - 1; i >= 0; --i)
      if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
    return false;
  }
  friend bool operator==(const Wide&, const Wide&) = default;
  void subtract(const Wide& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limb.size(); ++i) {
      const std::uint64_t d = limb[i] - b.limb[i] - borrow;
      borrow = (limb[i] < b.limb[i]) || (limb[i] - b.limb[i] < borrow);
      limb[i] = d;
    }
  }
};

// The quotient of a / b, which is below 2^66, by shift and subtract; a keeps the remainder.
std::uint64_t divide(Wide& a, const Wide& b, bool& high_bit) {
  std::uint64_t quotient = 0;
  high_bit = false;
  for (int bit = 65; bit >= 0; --bit) {
    const Wide step = b.shifted_left(bit);
    if (!(a < step)) {
      a.subtract(step);
      if (bit == 64) high_bit = true;
      else if (bit < 64) quotient |= std::uint64_t(1) << bit;
    }
  }
  return quotient;
}

}  // namespace

// The nearest extended value of numerator / 10^digits when the numerator has at most 64 bits
// and 10^digits too (digits up to 19): one 128-by-64-bit division.
numbers::Extended short_decimal(std::uint64_t numerator, std::uint64_t denominator) {
  const int shift = 64 - ((64 - std::countl_zero(numerator)) - (64 - std::countl_zero(denominator)));
  const unsigned __int128 scaled = static_cast<unsigned __int128>(numerator) << shift;  // below 2^128
  unsigned __int128 quotient = scaled / denominator;  // in [2^63, 2^65)
  unsigned __int128 remainder = scaled % denominator;
  int exponent = 63 - shift;
  bool round_up;
  if (quotient >> 64) {
    const bool half = quotient & 1;
    quotient >>= 1;
    ++exponent;
    round_up = half && (remainder != 0 || (quotient & 1));
  } else {
    const unsigned __int128 twice = remainder << 1;
    round_up = twice > denominator || (twice == denominator && (quotient & 1));
  }
  std::uint64_t significand = static_cast<std::uint64_t>(quotient);
  if (round_up && ++significand == 0) {
    significand = std::uint64_t(1) << 63;
    ++exponent;
  }
  return {significand, static_cast<std::uint16_t>(exponent + numbers::extended_bias)};
}

numbers::Extended whole_to_extended(std::uint64_t integer) {
  if (integer == 0) return {};
  const int zeros = std::countl_zero(integer);
  return {integer << zeros, static_cast<std::uint16_t>(63 - zeros + numbers::extended_bias)};
}

numbers::Extended decimal_to_extended(std::uint64_t integer, std::string_view fraction) {
  // Trailing zeros change nothing and cost a division step each.
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.empty()) return whole_to_extended(integer);
  if (fraction.size() <= 19) {
    // integer * 10^k + fraction within 64 bits: the short way.
    std::uint64_t numerator = integer, denominator = 1;
    bool fits = true;
    for (const char digit : fraction) {
      fits = fits && !__builtin_mul_overflow(numerator, 10, &numerator) &&
             !__builtin_add_overflow(numerator, static_cast<std::uint64_t>(digit - '0'), &numerator);
      denominator *= 10;
    }
    if (fits) return numerator == 0 ? numbers::Extended{} : short_decimal(numerator, denominator);
  }
  Wide numerator = Wide::of(integer), denominator = Wide::of(1);
  for (const char digit : fraction) {
    numerator.multiply_add(10, static_cast<std::uint64_t>(digit - '0'));
    denominator.multiply_add(10, 0);
  }
  if (numerator.is_zero()) return {};
  // numerator * 2^shift / denominator lies in [2^63, 2^65).
  const int shift = 64 - (numerator.bit_length() - denominator.bit_length());
  Wide scaled = numerator.shifted_left(std::max(shift, 0));
  const Wide divisor = shift < 0 ? denominator.shifted_left(-shift) : denominator;
  bool above_64_bits = false;
  std::uint64_t significand = divide(scaled, divisor, above_64_bits);
  int exponent = 63 - shift;  // of the significand's top bit, before any normalising
  bool round_up;
  if (above_64_bits) {
    const bool half = significand & 1;
    significand = (significand >> 1) | (std::uint64_t(1) << 63);
    ++exponent;
    round_up = half && (!scaled.is_zero() || (significand & 1));
  } else {
    const Wide twice = scaled.shifted_left(1);
    round_up = divisor < twice || (twice == divisor && (significand & 1));
  }
  if (round_up && ++significand == 0) {
    significand = std::uint64_t(1) << 63;
    ++exponent;
  }
  return {significand, static_cast<std::uint16_t>(exponent + numbers::extended_bias)};
}

}  // namespace degcalc::geo
