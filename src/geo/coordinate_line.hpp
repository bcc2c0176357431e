// One line of coordinates to one output line: each angle in decimal degrees with a fixed
// number of places, a pair's values separated as in the input, or "ERROR: " and the reason.
// A pure function of the line, its options and the arithmetic.
#pragma once
#include <cstddef>
#include <string_view>

#include "geo/geo_options.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {

// The longest line that convert_coordinates writes, its line end included.
inline constexpr std::size_t longest_coordinate_line = 200;

struct CoordinateOutcome {
  std::size_t length = 0;  // of the output line, its line end included
  bool failed = false;
};

// `line` is without its line end; `line_end` is what the output line ends with.
CoordinateOutcome convert_coordinates(const numbers::Arithmetic& arithmetic, const GeoOptions& options,
                                      std::string_view line, std::string_view line_end, char* out);

}  // namespace degcalc::geo
