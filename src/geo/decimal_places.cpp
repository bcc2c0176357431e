// Fixed-point text of an extended value: significand times 10^places, shifted down by the
// binary exponent, the dropped bits against one half.
#include "geo/decimal_places.hpp"

#include <cstdint>

namespace degcalc::geo {
std::uint64_t power_of_ten(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

unsigned __int128 rounded_multiple(numbers::Extended value, std::uint64_t multiplier) {
  if (value.significand == 0) return 0;
  const int exponent = numbers::biased_exponent(value) - numbers::extended_bias - 63;
  const unsigned __int128 product = static_cast<unsigned __int128>(value.significand) * multiplier;
  const int drop = -exponent;
  if (drop <= 0) return product << -drop;  // not reached below 10^9: the significand has 64 bits
  if (drop >= 128) return 0;               // the product is below 2^126: less than a half
  const unsigned __int128 kept = product >> drop;
  const unsigned __int128 rest = product - (kept << drop);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
  if (rest > half || (rest == half && (kept & 1))) return kept + 1;
  return kept;
}

namespace {
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
}  // namespace

std::size_t write_decimal(numbers::Extended value, int places, char* out) {
  const bool negative = value.sign_exponent & numbers::extended_sign_bit;
  return write_fixed(rounded_multiple(value, power_of_ten(places)), negative, places, out);
}

std::size_t write_fixed(unsigned __int128 scaled, bool negative, int places, char* out) {
  char digits[40];
  int count = 0;
  // The 128-bit digits until the rest fits 64 bits, whose divisions are far cheaper.
  unsigned __int128 wide = scaled;
  for (; wide >> 64 != 0; wide /= 10) digits[count++] = static_cast<char>('0' + static_cast<int>(wide % 10));
  // Then two digits per division: each division waits on the one before it.
  for (std::uint64_t rest = static_cast<std::uint64_t>(wide); rest != 0;) {
    if (rest < 10) {
      digits[count++] = static_cast<char>('0' + rest);
      break;
    }
    const std::size_t pair = 2 * static_cast<std::size_t>(rest % 100);
    digits[count++] = digit_pairs[pair + 1];
    digits[count++] = digit_pairs[pair];
    rest /= 100;
  }
  while (count <= places) digits[count++] = '0';
  std::size_t at = 0;
  if (scaled != 0 && negative) out[at++] = '-';
  for (int i = count - 1; i >= 0; --i) {
    out[at++] = digits[i];
    if (i == places && places > 0) out[at++] = '.';
  }
  return at;
}

}  // namespace degcalc::geo
