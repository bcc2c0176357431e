// An angle as read, written as the options ask: decimal degrees with a fixed number of places,
// or degrees, minutes and seconds with a hemisphere letter where the angle's kind is known.
#pragma once
#include <cstddef>

#include "geo/dms_text.hpp"
#include "geo/geo_options.hpp"
#include "geo/notation_reader.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {

// The longest text write_angle writes.
inline constexpr std::size_t longest_angle_text = 48;

// The kind that an angle's own hemisphere letter gives it, or unknown.
AngleKind kind_of(const Angle& angle);

// Decimal degrees at `places`: the whole-number way where it decides, the extended formula
// elsewhere.
std::size_t write_decimal_angle(const numbers::Arithmetic& arithmetic, const Angle& angle, int places, char* out);

// `kind` matters to --to-dms only: its hemisphere letters.
std::size_t write_angle(const numbers::Arithmetic& arithmetic, const GeoOptions& options, const Angle& angle,
                        AngleKind kind, char* out);

}  // namespace degcalc::geo
