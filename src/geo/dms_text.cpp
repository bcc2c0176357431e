// Degrees, minutes and seconds from one rounding of the value in units of the last place of a
// second, then whole-number division.
#include "geo/dms_text.hpp"

#include "geo/decimal_places.hpp"

#include <cstring>
#include <string_view>

namespace degcalc::geo {
namespace {

using u128 = unsigned __int128;

// Digits come out last first, so they are gathered in a buffer and copied out reversed. The do
// loop gives zero one digit, and at_least adds leading zeros: 5 with at_least 2 becomes "05". A
// 128-bit number has at most 39 digits, so the buffer holds it.
std::size_t put_digits(char* out, u128 number, int at_least) {
  char digits[40];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(number % 10));
    number /= 10;
  } while (number != 0 || count < at_least);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return static_cast<std::size_t>(count);
}

std::size_t put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

}  // namespace

std::size_t write_dms(numbers::Extended value, int places, AngleKind kind, DmsForm form, char* out) {
  // At 15 places the multiplier is 3.6 * 10^18, still below the 2^62 that rounded_multiple asks
  // for. Rounding before the split makes the carry: 59.9996 seconds at 3 places becomes 60000
  // units, a full minute, so the text shows 01 minute and 00.000 seconds.
  const u128 units = rounded_multiple(value, 3600 * power_of_ten(places));
  const u128 per_second = power_of_ten(places);
  const u128 per_minute = 60 * per_second, per_degree = 60 * per_minute;
  const bool negative = units != 0 && (value.sign_exponent & numbers::extended_sign_bit);
  const bool symbols = form == DmsForm::symbols;
  std::size_t at = 0;
  if (negative && kind == AngleKind::unknown) out[at++] = '-';
  at += put_digits(out + at, units / per_degree, 1);
  at += put(out + at, symbols ? "\xC2\xB0" : ":");  // °
  at += put_digits(out + at, units % per_degree / per_minute, 2);
  at += put(out + at, symbols ? "\xE2\x80\xB2" : ":");  // ′
  const u128 seconds = units % per_minute;
  at += put_digits(out + at, seconds / per_second, 2);
  if (places > 0) {
    out[at++] = '.';
    // Padding to the full width keeps the fraction's leading zeros: 46.005 seconds at 3 places
    // leaves 5 here, written "005".
    at += put_digits(out + at, seconds % per_second, places);
  }
  if (symbols) at += put(out + at, "\xE2\x80\xB3");  // ″
  if (kind == AngleKind::latitude) out[at++] = negative ? 'S' : 'N';
  if (kind == AngleKind::longitude) out[at++] = negative ? 'W' : 'E';
  return at;
}

}  // namespace degcalc::geo
