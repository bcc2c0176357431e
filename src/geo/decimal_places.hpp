// An extended value written in decimal with a fixed number of places, rounded once from its
// exact binary value, ties to even (as the C library's fixed notation does).
//
// Settled here: a value that rounds to zero is written without a minus sign ("0.000000", not
// "-0.000000"): a coordinate of zero lies on neither side.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "numbers/extended.hpp"

namespace degcalc::geo {

inline constexpr int fewest_places = 0;
inline constexpr int most_places = 15;
// A sign, nine integer digits, the point and 15 places.
inline constexpr std::size_t longest_decimal_text = 1 + 9 + 1 + most_places;

// round(|value| * multiplier), ties to even, from the exact binary value: the one rounding
// that both the decimal and the degrees-minutes-seconds texts make. `value` is finite with a
// magnitude below 10^9, `multiplier` below 2^62.
unsigned __int128 rounded_multiple(numbers::Extended value, std::uint64_t multiplier);

inline constexpr std::array<std::uint64_t, 19> powers_of_ten = [] {
  std::array<std::uint64_t, 19> table{};
  table[0] = 1;
  for (std::size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * 10;
  return table;
}();

// 10^n for n from 0 to 18.
inline std::uint64_t power_of_ten(int n) { return powers_of_ten[static_cast<std::size_t>(n)]; }

// `value` is finite with a magnitude below 10^9; `places` is 0 to 15. Writes the text to `out`
// (room for longest_decimal_text bytes, some of which past the text may be overwritten) and
// returns its length.
std::size_t write_decimal(numbers::Extended value, int places, char* out);

// A rounded magnitude as its whole degrees (below 10^10) and its places (below 10^places).
struct FixedPlaces {
  std::uint64_t degrees = 0;
  std::uint64_t places = 0;
};

// The same from the rounded |value| * 10^places, below 10^24, and the value's sign.
std::size_t write_fixed(unsigned __int128 scaled, bool negative, int places, char* out);
std::size_t write_fixed(FixedPlaces value, bool negative, int places, char* out);

}  // namespace degcalc::geo
