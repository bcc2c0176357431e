// Fuzz target for the notation reader: one line of any bytes, converted with the hardware and
// the software unit, which must agree byte for byte; every output fits its room and is one
// line; an accepted line's output, read again at 15 places, gives itself back, and so does its
// --to-dms text at 15 places of a second, read back at 9 places of a degree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "geo/coordinate_line.hpp"
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"

namespace {

using namespace degcalc;

[[noreturn]] void fault(const char* what, std::string_view line) {
  std::fprintf(stderr, "notation reader fault: %s\n  line:", what);
  for (const char c : line) std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

std::string convert(const numbers::Arithmetic& arithmetic, int places, std::string_view line, bool& failed,
                    bool to_dms = false) {
  char out[geo::longest_coordinate_line + 1];
  out[geo::longest_coordinate_line] = '\x5A';  // a guard byte past the room
  geo::GeoOptions options;
  options.places = places;
  options.to_dms = to_dms;
  options.colons = to_dms && (line.size() & 1);
  const geo::CoordinateOutcome outcome = geo::convert_coordinates(arithmetic, options, line, "\n", out);
  if (outcome.length > geo::longest_coordinate_line || out[geo::longest_coordinate_line] != '\x5A')
    fault("output past its room", line);
  const std::string text(out, outcome.length);
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) fault("not one line", line);
  failed = outcome.failed;
  return text;
}

// The numbers of an output line.
std::vector<std::string> values(const std::string& line) {
  std::vector<std::string> numbers;
  std::string current;
  for (const char c : line) {
    if (c == ' ' || c == ',' || c == ';' || c == '\t' || c == '\n') {
      if (!current.empty()) numbers.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string_view::npos) return 0;  // lines come without their end
  const int places = size > 0 ? data[0] % 16 : 6;
  bool failed = false;
  const std::string software = convert(numbers::software_arithmetic(), places, line, failed);
  if (numbers::hardware_unit_present()) {
    bool hardware_failed = false;
    if (convert(numbers::hardware_arithmetic(), places, line, hardware_failed) != software || hardware_failed != failed)
      fault("the units disagree", line);
  }
  if (failed) return 0;
  bool again_failed = false;
  const std::string precise = convert(numbers::software_arithmetic(), 15, line, again_failed);
  const std::string again = convert(numbers::software_arithmetic(), 15,
                                    std::string_view(precise).substr(0, precise.size() - 1), again_failed);
  if (again_failed || again != precise) fault("its output does not read back as itself", line);
  // 15 places of a second are far finer than 9 of a degree: the DMS text reads back to the
  // same 9 places (unless the value lies near a tie at the ninth place, where either may win).
  const std::string dms = convert(numbers::software_arithmetic(), 15, line, again_failed, true);
  const std::string from_dms = convert(numbers::software_arithmetic(), 9,
                                       std::string_view(dms).substr(0, dms.size() - 1), again_failed);
  const std::string direct = convert(numbers::software_arithmetic(), 9, line, again_failed);
  if (again_failed) fault("its DMS text is refused", line);
  if (from_dms != direct) {
    const std::vector<std::string> a = values(from_dms), b = values(direct),
                                   finer = values(convert(numbers::software_arithmetic(), 12, line, again_failed));
    if (a.size() != b.size() || a.size() != finer.size()) fault("its DMS text reads back to another pair", line);
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      const std::size_t point = finer[i].find('.');
      const std::string beyond = finer[i].substr(point + 10, 3);
      if (beyond != "500" && beyond != "499") fault("its DMS text reads back to another value", line);
    }
  }
  return 0;
}
