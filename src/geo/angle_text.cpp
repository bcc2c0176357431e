// The value of an angle and its text.
#include "geo/angle_text.hpp"

#include "geo/angle_value.hpp"
#include "geo/decimal_places.hpp"
#include "geo/places_fast.hpp"

namespace degcalc::geo {

static_assert(longest_decimal_text <= longest_angle_text && longest_dms_text <= longest_angle_text);

AngleKind kind_of(const Angle& angle) {
  switch (angle.hemisphere) {
    case Hemisphere::north:
    case Hemisphere::south: return AngleKind::latitude;
    case Hemisphere::east:
    case Hemisphere::west: return AngleKind::longitude;
    default: return AngleKind::unknown;
  }
}

namespace {

// Whether |value| exceeds a limit below 256, exactly.
bool beyond(numbers::Extended value, unsigned limit) {
  if (value.significand == 0) return false;
  const int drop = numbers::extended_bias + 63 - numbers::biased_exponent(value);
  if (drop <= 0) return true;     // at least 2^63
  if (drop >= 72) return false;   // below 2^-8
  return static_cast<unsigned __int128>(value.significand) > (static_cast<unsigned __int128>(limit) << drop);
}

// A kind told by the other angle of a pair or by a header is no kind for a value beyond its
// range: 200 beside 4W is no latitude, and gets its sign instead of a letter.
AngleKind within_range(AngleKind kind, numbers::Extended value) {
  if (kind == AngleKind::latitude && beyond(value, 90)) return AngleKind::unknown;
  if (kind == AngleKind::longitude && beyond(value, 180)) return AngleKind::unknown;
  return kind;
}

}  // namespace

std::size_t write_decimal_angle(const numbers::Arithmetic& arithmetic, const Angle& angle, int places, char* out) {
  FixedPlaces fixed;
  if (rounded_places_fast(angle, places, fixed)) return write_fixed(fixed, angle.negative, places, out);
  return write_decimal(angle_value(arithmetic, angle), places, out);
}

std::size_t write_angle(const numbers::Arithmetic& arithmetic, const GeoOptions& options, const Angle& angle,
                        AngleKind kind, char* out) {
  if (!options.to_dms) return write_decimal_angle(arithmetic, angle, options.places_or_default(), out);
  const numbers::Extended value = angle_value(arithmetic, angle);
  kind = within_range(kind, value);
  return write_dms(value, options.places_or_default(), kind, options.colons ? DmsForm::colons : DmsForm::symbols, out);
}

}  // namespace degcalc::geo
