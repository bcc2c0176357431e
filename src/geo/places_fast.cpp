// Decimal degrees at fixed places by whole-number division, with the guard on the distance to
// the rounding tie that lets it stand in for the extended formula.
#include "geo/places_fast.hpp"

#include "geo/decimal_places.hpp"

namespace degcalc::geo {
namespace {

using u128 = unsigned __int128;

// The one component with a fraction, as f / 10^digits of its unit, and the unit's share of a
// degree as a count of seconds (3600, 60, 1).
struct Fraction {
  std::uint64_t digits_value = 0;
  int digits = 0;
  std::uint64_t seconds_per_unit = 0;
};

// False for a second fraction or one beyond places_fast_digits.
bool fraction_of(const Angle& angle, Fraction& out) {
  const std::string_view degrees = angle.degrees.fraction, minutes = angle.minutes.fraction;
  std::string_view text = angle.seconds.fraction;
  out.seconds_per_unit = 1;
  if (text.empty()) {
    text = minutes.empty() ? degrees : minutes;
    out.seconds_per_unit = minutes.empty() ? 3600 : 60;
    if (text.empty()) return true;
    if (!minutes.empty() && !degrees.empty()) return false;
  } else if (!minutes.empty() || !degrees.empty()) {
    return false;
  }
  // Trailing zeros change nothing; they are dropped only where they would exceed the bound.
  while (text.size() > places_fast_digits && text.back() == '0') text.remove_suffix(1);
  if (text.size() > places_fast_digits) return false;
  std::uint64_t sum = 0;
  for (const char digit : text) sum = sum * 10 + static_cast<std::uint64_t>(digit - '0');
  out.digits_value = sum;
  out.digits = static_cast<int>(text.size());
  return true;
}

}  // namespace

bool rounded_places_fast(const Angle& angle, int places, FixedPlaces& value) {
  Fraction fraction;
  if (!fraction_of(angle, fraction)) return false;
  // X = (seconds * 10^g + f * unit * 10^(g - digits)) / (3600 * 10^(g - places)), g the larger of
  // digits and places; the whole degrees of the integer seconds come out first, so that the
  // rest stays below 7200 * 10^15 < 2^63.
  const std::uint64_t seconds = angle.degrees.integer * 3600 + angle.minutes.integer * 60 + angle.seconds.integer;
  // Whole degrees (the 0 of a point on the equator) pass every extended rounding unchanged.
  if (fraction.digits == 0 && seconds % 3600 == 0) {
    value = {seconds / 3600, 0};
    return true;
  }
  const int g = fraction.digits > places ? fraction.digits : places;
  const std::uint64_t rest = seconds % 3600 * power_of_ten(g) +
                             fraction.digits_value * fraction.seconds_per_unit * power_of_ten(g - fraction.digits);
  std::uint64_t quotient, remainder, divisor;
  if (g == places) {  // the common case: a constant divisor, a multiplication
    divisor = 3600;
    quotient = rest / 3600;
    remainder = rest % 3600;
  } else {
    divisor = 3600 * power_of_ten(g - places);
    quotient = rest / divisor;
    remainder = rest % divisor;
  }
  std::uint64_t q;
  if (__builtin_mul_overflow(seconds / 3600, power_of_ten(places), &q) || __builtin_add_overflow(q, quotient, &q) ||
      q == ~std::uint64_t(0))
    return false;
  const std::uint64_t twice = 2 * remainder;
  const std::uint64_t distance = twice > divisor ? twice - divisor : divisor - twice;
  if ((static_cast<u128>(distance) << places_guard_bits) <= static_cast<u128>(divisor) * (q + 1)) return false;
  // The quotient is below 2 * 10^places: at most two more whole degrees, and the places.
  const std::uint64_t unit = power_of_ten(places);
  value = {seconds / 3600, quotient + (twice > divisor)};
  for (int carry = 0; carry < 2; ++carry) {
    if (value.places < unit) break;
    value.places -= unit;
    ++value.degrees;
  }
  return true;
}

}  // namespace degcalc::geo
