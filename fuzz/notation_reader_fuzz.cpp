// Fuzz target for the notation reader: one line of any bytes, converted with the hardware and
// the software unit, which must agree byte for byte; every output fits its room and is one
// line; an accepted line's output, read again at 15 places, gives itself back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "geo/coordinate_line.hpp"
#include "numbers/arithmetic.hpp"

namespace {

using namespace degcalc;

[[noreturn]] void fault(const char* what, std::string_view line) {
  std::fprintf(stderr, "notation reader fault: %s\n  line:", what);
  for (const char c : line) std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

std::string convert(const numbers::Arithmetic& arithmetic, int places, std::string_view line, bool& failed) {
  char out[geo::longest_coordinate_line + 1];
  out[geo::longest_coordinate_line] = '\x5A';  // a guard byte past the room
  geo::GeoOptions options;
  options.places = places;
  const geo::CoordinateOutcome outcome = geo::convert_coordinates(arithmetic, options, line, "\n", out);
  if (outcome.length > geo::longest_coordinate_line || out[geo::longest_coordinate_line] != '\x5A')
    fault("output past its room", line);
  const std::string text(out, outcome.length);
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) fault("not one line", line);
  failed = outcome.failed;
  return text;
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
  return 0;
}
