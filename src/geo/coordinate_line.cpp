// A line's reading, its values and their text.
#include "geo/coordinate_line.hpp"

#include <cstring>

#include "geo/angle_text.hpp"
#include "geo/common_coordinates.hpp"
#include "geo/notation_reader.hpp"

namespace degcalc::geo {
namespace {

constexpr std::string_view error_prefix = "ERROR: ";

std::size_t put(char* out, std::size_t at, std::string_view text) {
  std::memcpy(out + at, text.data(), text.size());
  return at + text.size();
}

// LF or CR LF, without a call for one or two bytes.
std::size_t put_line_end(char* out, std::size_t at, std::string_view line_end) {
  out[at] = line_end[0];
  if (line_end.size() == 2) out[at + 1] = line_end[1];
  return at + line_end.size();
}

}  // namespace

CoordinateOutcome convert_coordinates(const numbers::Arithmetic& arithmetic, const GeoOptions& options,
                                      std::string_view line, std::string_view line_end, char* out) {
  if (!options.to_dms) {
    if (const std::size_t length = common_decimal_line(arithmetic, line, options.places_or_default(), out))
      return {put_line_end(out, length, line_end), false};
  }
  // In decimal degrees the quick reader has just refused the line: the full reader's alone.
  const Reading reading = options.to_dms ? read_coordinates(line) : read_coordinates_in_full(line);
  std::size_t at = 0;
  if (reading.angles < 0) {
    at = put(out, at, error_prefix);
    at = put(out, at, reading.refusal.view());
    return {put(out, at, line_end), true};
  }
  // A pair with one hemisphere letter tells the other angle's kind too.
  AngleKind kinds[2] = {kind_of(reading.angle[0]), kind_of(reading.angle[1])};
  if (reading.angles == 2) {
    auto other = [](AngleKind k) { return k == AngleKind::latitude ? AngleKind::longitude : AngleKind::latitude; };
    if (kinds[0] == AngleKind::unknown && kinds[1] != AngleKind::unknown) kinds[0] = other(kinds[1]);
    if (kinds[1] == AngleKind::unknown && kinds[0] != AngleKind::unknown) kinds[1] = other(kinds[0]);
  }
  for (int i = 0; i < reading.angles; ++i) {
    if (i > 0) out[at++] = reading.separator;
    at += write_angle(arithmetic, options, reading.angle[i], kinds[i], out + at);
  }
  return {put(out, at, line_end), false};
}

}  // namespace degcalc::geo
