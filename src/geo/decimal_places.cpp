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

namespace {

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The `count` last digits of `value`, ending at `end`, two per division.
void put_digits_before(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2, value /= 100) std::memcpy(end -= 2, &digit_pairs[2 * (value % 100)], 2);
  if (count > 0) end[-1] = static_cast<char>('0' + value % 10);
}

// Of a value below 10^18.
int digit_count(std::uint64_t value) {
  int count = 1;
  while (count < 18 && value >= power_of_ten(count)) ++count;
  return count;
}

// The eight digits of a value below 10^8 as text, the first in the lowest byte: split into
// halves, quarters and digits in every lane of one word at once (each lane's product stays
// inside the lane; the masks drop what the next lane shifts in).
std::uint64_t eight_digits(std::uint64_t value) {
  const std::uint64_t halves = value / 10000 | (value % 10000) << 32;
  const std::uint64_t hundreds = (halves * 5243 >> 19) & 0x0000007F0000007F;
  const std::uint64_t quarters = hundreds | (halves - hundreds * 100) << 16;
  const std::uint64_t tens = (quarters * 103 >> 10) & 0x000F000F000F000F;
  return (tens | (quarters - tens * 10) << 8) + 0x3030303030303030;
}

// The last `count` (1 to 8) of a value's eight digits at `out`, in one store of eight bytes.
void put_last_digits(char* out, std::uint64_t value, int count) {
  const std::uint64_t text = eight_digits(value) >> (8 * (8 - count));
  std::memcpy(out, &text, sizeof text);
}

}  // namespace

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

std::size_t write_fixed(FixedPlaces value, bool negative, int places, char* out) {
  std::size_t at = 0;
  if ((value.degrees | value.places) != 0 && negative) out[at++] = '-';
  constexpr bool words = std::endian::native == std::endian::little;
  if (value.degrees < 100) {  // most coordinates: one table entry
    const char* const pair = &digit_pairs[2 * value.degrees];
    if (value.degrees >= 10) out[at++] = pair[0];
    out[at++] = pair[1];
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
