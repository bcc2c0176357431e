// Decimal degrees at fixed places by whole-number division, with the guard on the distance to
// the rounding tie that lets it stand in for the extended formula.
#include "geo/places_fast.hpp"

#include "geo/decimal_places.hpp"

namespace degcalc::geo {
namespace {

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
  // The whole degrees of the integer seconds come out first.
  const std::uint64_t seconds = angle.degrees.integer * 3600 + angle.minutes.integer * 60 + angle.seconds.integer;
  return rounded_places_fast(seconds / 3600, seconds % 3600, fraction.digits_value, fraction.digits,
                             fraction.seconds_per_unit, places, value);
}

}  // namespace degcalc::geo
