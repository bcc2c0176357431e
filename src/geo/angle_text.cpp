// The value of an angle and its text.
#include "geo/angle_text.hpp"

#include "geo/angle_value.hpp"
#include "geo/decimal_places.hpp"

namespace degcalc::geo {

static_assert(longest_decimal_text <= longest_angle_text);

std::size_t write_angle(const numbers::Arithmetic& arithmetic, const GeoOptions& options, const Angle& angle,
                        char* out) {
  return write_decimal(angle_value(arithmetic, angle), options.places, out);
}

}  // namespace degcalc::geo
