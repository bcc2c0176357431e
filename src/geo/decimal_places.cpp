// Fixed-point text of an extended value: significand times 10^places, shifted down by the
// binary exponent, the dropped bits against one half.
#include "geo/decimal_places.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace degcalc::geo {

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

std::size_t write_decimal(numbers::Extended value, int places, char* out) {
  const bool negative = value.sign_exponent & numbers::extended_sign_bit;
  return write_fixed(rounded_multiple(value, power_of_ten(places)), negative, places, out);
}

std::size_t write_fixed(unsigned __int128 scaled, bool negative, int places, char* out) {
  // Degrees and places apart: each fits 64 bits, and their digits are two short chains of
  // divisions instead of one long one.
  const std::uint64_t unit = power_of_ten(places);
  if (scaled >> 64 == 0)
    return write_fixed({static_cast<std::uint64_t>(scaled) / unit, static_cast<std::uint64_t>(scaled) % unit}, negative,
                       places, out);
  return write_fixed({static_cast<std::uint64_t>(scaled / unit), static_cast<std::uint64_t>(scaled % unit)}, negative,
                     places, out);
}

}  // namespace degcalc::geo
