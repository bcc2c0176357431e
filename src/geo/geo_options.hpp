// What the command line asks of the coordinate modes.
#pragma once
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace degcalc::geo {

inline constexpr int default_places = 6;      // of decimal degrees: about 0.1 m on the ground
inline constexpr int default_dms_places = 3;  // of the seconds of --to-dms: about 3 cm

// Fields first to last, counted from 1, as cut counts them; last is open_end for "N-".
struct FieldRange {
  std::size_t first = 1;
  std::size_t last = 1;
};
inline constexpr std::size_t open_end = std::numeric_limits<std::size_t>::max();

struct GeoOptions {
  int places = -1;                 // decimals of the degrees (or seconds), 0 to 15; -1: the default

  int places_or_default() const { return places >= 0 ? places : to_dms ? default_dms_places : default_places; }
  std::vector<FieldRange> fields;  // none: the whole line is one angle or a pair
  char delimiter = ',';            // between the fields of --fields
  bool to_dms = false;             // degrees, minutes and seconds out instead of decimal degrees
  bool colons = false;             // --to-dms in the colon form (40:26:46.000N)

  bool field_listed(std::size_t field) const {
    for (const FieldRange& r : fields)
      if (field >= r.first && field <= r.last) return true;
    return false;
  }
};

// Reads a list as cut takes it ("2,3", "1-3", "4-", "-2"); an empty list when it is not one.
std::vector<FieldRange> read_field_list(std::string_view list);

}  // namespace degcalc::geo
