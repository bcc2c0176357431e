// The value of an angle and its text.
#include "geo/angle_text.hpp"

#include "geo/angle_value.hpp"
#include "geo/decimal_places.hpp"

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

std::size_t write_angle(const numbers::Arithmetic& arithmetic, const GeoOptions& options, const Angle& angle,
                        AngleKind kind, char* out) {
  const numbers::Extended value = angle_value(arithmetic, angle);
  if (!options.to_dms) return write_decimal(value, options.places_or_default(), out);
  return write_dms(value, options.places_or_default(), kind, options.colons ? DmsForm::colons : DmsForm::symbols, out);
}

}  // namespace degcalc::geo
