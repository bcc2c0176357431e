// The common coordinate lines' one pass: the quick reader, the whole-number places, the text.
#include "geo/common_coordinates.hpp"

#include <cstring>

#include "geo/angle_text.hpp"
#include "geo/coordinate_line.hpp"
#include "geo/quick_notation.hpp"

namespace degcalc::geo {

// The quick reader's forms have no hemisphere letters: no kinds, no refusal of a pair, so the
// angles go straight to their text without a full Reading.
std::size_t common_decimal_line(const numbers::Arithmetic& arithmetic, std::string_view line, int places, char* out) {
  Angle angles[2];
  int count = 0;
  char separator = ' ';
  if (!read_common_coordinates(line, angles, count, separator)) return 0;
  std::size_t at = write_decimal_angle(arithmetic, angles[0], places, out);
  if (count == 1) return at;
  out[at++] = separator;
  return at + write_decimal_angle(arithmetic, angles[1], places, out + at);
}

batch::LineRun convert_common_coordinates(const numbers::Arithmetic& arithmetic, int places,
                                          const std::uint8_t* begin, const std::uint8_t* end, char* out,
                                          std::size_t room) {
  batch::LineRun run;
  while (room - run.written >= longest_coordinate_line) {
    const std::uint8_t* const line = begin + run.consumed;
    const auto* line_feed = static_cast<const std::uint8_t*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    if (!line_feed) return run;
    std::size_t length = static_cast<std::size_t>(line_feed - line);
    const bool crlf = length > 0 && line[length - 1] == '\r';
    length -= crlf;
    // A longer line is the loop's to refuse (no common line is, but blanks can make one so).
    if (length > batch::input_block) return run;
    char* const at = out + run.written;
    std::size_t written = common_decimal_line(arithmetic, {reinterpret_cast<const char*>(line), length}, places, at);
    if (written == 0) return run;
    if (crlf) at[written++] = '\r';
    at[written++] = '\n';
    run.written += written;
    run.consumed = static_cast<std::size_t>(line_feed + 1 - begin);
  }
  return run;
}

}  // namespace degcalc::geo
