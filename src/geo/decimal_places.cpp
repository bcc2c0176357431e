// Fixed-point text of an extended value: significand times 10^places, shifted down by the
// binary exponent, the dropped bits against one half.
#include "geo/decimal_places.hpp"

#include <cstdint>

namespace degcalc::geo {
namespace {

constexpr std::uint64_t power_of_ten(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// round(significand * 2^exponent * 10^places), ties to even; exponent is negative (the values
// written here are below 2^30, and the significand has 64 bits).
unsigned __int128 scaled_integer(std::uint64_t significand, int exponent, int places) {
  const unsigned __int128 product = static_cast<unsigned __int128>(significand) * power_of_ten(places);
  const int drop = -exponent;
  if (drop <= 0) return product << -drop;
  if (drop >= 128) return 0;  // the product is below 2^114: less than a half
  const unsigned __int128 kept = product >> drop;
  const unsigned __int128 rest = product - (kept << drop);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
  if (rest > half || (rest == half && (kept & 1))) return kept + 1;
  return kept;
}

}  // namespace

std::size_t write_decimal(numbers::Extended value, int places, char* out) {
  const int biased = numbers::biased_exponent(value);
  const unsigned __int128 scaled =
      value.significand == 0 ? 0 : scaled_integer(value.significand, biased - numbers::extended_bias - 63, places);
  char digits[40];
  int count = 0;
  for (unsigned __int128 rest = scaled; rest != 0 || count <= places; rest /= 10)
    digits[count++] = static_cast<char>('0' + static_cast<int>(rest % 10));
  std::size_t at = 0;
  if (scaled != 0 && (value.sign_exponent & numbers::extended_sign_bit)) out[at++] = '-';
  for (int i = count - 1; i >= 0; --i) {
    out[at++] = digits[i];
    if (i == places && places > 0) out[at++] = '.';
  }
  return at;
}

}  // namespace degcalc::geo
