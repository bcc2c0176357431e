// An angle as read, written as the options ask: decimal degrees with a fixed number of places.
#pragma once
#include <cstddef>

#include "geo/geo_options.hpp"
#include "geo/notation_reader.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {

// The longest text write_angle writes.
inline constexpr std::size_t longest_angle_text = 48;

std::size_t write_angle(const numbers::Arithmetic& arithmetic, const GeoOptions& options, const Angle& angle,
                        char* out);

}  // namespace degcalc::geo
