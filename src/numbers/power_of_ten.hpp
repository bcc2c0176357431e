// The power-of-ten table (38 extended constants) and scaling an extended value by 10^n with it.
#pragma once
#include <array>
#include <cstddef>

#include "numbers/conversion_unit.hpp"
#include "numbers/extended.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// Entries 0..18 are the positive powers, 19..37 the negative ones with the same magnitudes.
// Within each half: group 0 holds 10^1..10^7, group 1 10^8, 10^16 .. 10^56, group 2 10^64,
// 10^128 .. 10^320. Each entry is the exact power rounded to the nearest 64-bit significand.
inline constexpr std::size_t power_of_ten_entries = 38;
inline constexpr std::size_t power_of_ten_negative = 19;  // index of 10^-1
inline constexpr std::size_t power_of_ten_group_start[3] = {0, 7, 14};
extern const std::array<Extended, power_of_ten_entries> power_of_ten_table;

// The decimal exponent that an entry stands for: 1, 2, .. 7, 8, 16, .. 320, -1, .. -320.
int power_of_ten_exponent(std::size_t index);

// The largest |n| that one multiplication per octal digit can reach: 5 * 64 + 7 * 8 + 7.
inline constexpr int power_of_ten_reach = 383;

// x * 10^n with |n| <= power_of_ten_reach. |n| is written in octal as a + 8b + 64c; x is
// multiplied by the group 0 entry for a, then the group 1 entry for b, then the group 2 entry
// for c, each product rounded to the extended format. A zero digit costs no multiplication,
// so the three roundings happen only where a digit is non-zero.
template <ExtendedUnit U>
typename U::value scale_by_power_of_ten(typename U::value x, int n) {
  const std::size_t half = n < 0 ? power_of_ten_negative : 0;
  unsigned magnitude = static_cast<unsigned>(n < 0 ? -n : n);
  for (std::size_t group = 0; group < 3 && magnitude != 0; ++group, magnitude >>= 3) {
    const unsigned digit = magnitude & 7;
    if (digit == 0) continue;
    const Extended& entry = power_of_ten_table[half + power_of_ten_group_start[group] + digit - 1];
    x = ConversionUnit<U>::mul(x, ConversionUnit<U>::from_bits(entry));
  }
  return x;
}

}  // namespace degcalc::numbers
