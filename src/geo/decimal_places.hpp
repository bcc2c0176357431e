// An extended value written in decimal with a fixed number of places, rounded once from its
// exact binary value, ties to even (as the C library's fixed notation does).
//
// Settled here: a value that rounds to zero is written without a minus sign ("0.000000", not
// "-0.000000"): a coordinate of zero lies on neither side.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The text's pieces, inline so that the runs' loop of common lines has them without calls.
namespace fixed_text {

inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The `count` last digits of `value`, ending at `end`, two per division.
inline void put_digits_before(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2, value /= 100) std::memcpy(end -= 2, &digit_pairs[2 * (value % 100)], 2);
  if (count > 0) end[-1] = static_cast<char>('0' + value % 10);
}

// Of a value below 10^18.
inline int digit_count(std::uint64_t value) {
  int count = 1;
  while (count < 18 && value >= power_of_ten(count)) ++count;
  return count;
}

// The eight digits of a value below 10^8 as text, the first in the lowest byte: split into
// halves, quarters and digits in every lane of one word at once (each lane's product stays
// inside the lane; the masks drop what the next lane shifts in). A lane's quotient t of n by
// b goes to the low half and n - b * t to the high half in one step, n * 2^w - t * (b * 2^w - 1).
inline std::uint64_t eight_digits(std::uint64_t value) {
  const std::uint64_t halves = value / 10000 | (value % 10000) << 32;
  const std::uint64_t hundreds = (halves * 5243 >> 19) & 0x0000007F0000007F;
  const std::uint64_t quarters = (halves << 16) - hundreds * ((100 << 16) - 1);
  const std::uint64_t tens = (quarters * 103 >> 10) & 0x000F000F000F000F;
  return (quarters << 8) - tens * ((10 << 8) - 1) + 0x3030303030303030;
}

// The last `count` (1 to 8) of a value's eight digits at `out`, in one store of eight bytes;
// zero (whole degrees) needs no digits worked out.
inline void put_last_digits(char* out, std::uint64_t value, int count) {
  const std::uint64_t text = value == 0 ? 0x3030303030303030 : eight_digits(value) >> (8 * (8 - count));
  std::memcpy(out, &text, sizeof text);
}

}  // namespace fixed_text

// The same from the rounded magnitude's whole degrees and places.
[[gnu::always_inline]] inline std::size_t write_fixed(FixedPlaces value, bool negative, int places, char* out) {
  using namespace fixed_text;
  out[0] = '-';  // overwritten by the digits when there is no sign
  std::size_t at = (value.degrees | value.places) != 0 && negative;
  constexpr bool words = std::endian::native == std::endian::little;
  if (value.degrees < 10) {  // most coordinates: a digit, or a table entry and a digit before it
    out[at++] = static_cast<char>('0' + value.degrees);
  } else if (value.degrees < 100) {
    std::memcpy(out + at, &digit_pairs[2 * value.degrees], 2);
    at += 2;
  } else if (value.degrees < 1000) {
    out[at] = static_cast<char>('0' + value.degrees / 100);
    std::memcpy(out + at + 1, &digit_pairs[2 * (value.degrees % 100)], 2);
    at += 3;
  } else {
    const int whole_digits = digit_count(value.degrees);
    // Eight-byte stores may write past the text, never past longest_decimal_text: those bytes
    // are the point and places that follow, or the room's spare.
    if (words && whole_digits <= 8) put_last_digits(out + at, value.degrees, whole_digits);
    else put_digits_before(out + at + static_cast<std::size_t>(whole_digits), value.degrees, whole_digits);
    at += static_cast<std::size_t>(whole_digits);
  }
  if (places == 0) return at;
  out[at++] = '.';
  if (words && places <= 8) {
    put_last_digits(out + at, value.places, places);
  } else if (words) {
    put_last_digits(out + at, value.places / 100000000, places - 8);
    put_last_digits(out + at + static_cast<std::size_t>(places - 8), value.places % 100000000, 8);
  } else {
    put_digits_before(out + at + static_cast<std::size_t>(places), value.places, places);
  }
  return at + static_cast<std::size_t>(places);
}

}  // namespace degcalc::geo
