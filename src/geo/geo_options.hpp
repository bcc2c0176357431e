// What the command line asks of the coordinate modes.
#pragma once

namespace degcalc::geo {

inline constexpr int default_places = 6;  // about 0.1 m on the ground

struct GeoOptions {
  int places = default_places;  // decimals of the degrees, 0 to 15
};

}  // namespace degcalc::geo
