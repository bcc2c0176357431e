// The common coordinate lines' one pass: their own reader, the whole-number places, the text.
#include "geo/common_coordinates.hpp"

#include <cstring>

#include "geo/angle_text.hpp"
#include "geo/angle_value.hpp"
#include "geo/coordinate_line.hpp"
#include "geo/places_fast.hpp"
#include "geo/quick_notation.hpp"

namespace degcalc::geo {
namespace {

using Byte = std::uint8_t;

// The runs' own reader of the quick reader's forms, with the quick reader's checks: on bytes
// that end in a line feed, which stops every scan, so that no byte needs a check against the
// line's end; straight to the numbers that the places want, with no views to build and no
// second pass over the fraction; inline beside the places and the text. It takes fewer lines
// than the quick reader (no fraction of more than places_fast_digits digits, no line longer
// than the loop holds), and every line it declines goes the quick reader's way.
// Its reader sets every member (nothing is cleared before a line).
struct RunAngle {
  std::uint64_t degrees, minutes, seconds;
  std::uint64_t fraction;  // the fraction's digits, of degrees or of seconds
  int digits;
  std::uint64_t seconds_per_unit;
  const Byte* fraction_text;
  bool negative;

  // The angle as the quick reader gives it, for the extended formula.
  Angle reading() const {
    Angle angle;
    angle.negative = negative;
    angle.degrees.integer = degrees;
    angle.minutes.integer = minutes;
    angle.seconds.integer = seconds;
    const std::string_view text(reinterpret_cast<const char*>(fraction_text), static_cast<std::size_t>(digits));
    (seconds_per_unit == 1 ? angle.seconds : angle.degrees).fraction = text;
    return angle;
  }
};

inline unsigned digit_of(Byte byte) { return static_cast<unsigned>(byte) - '0'; }

// One to nine digits below `below` (at least 10) into `value`: the byte after them, or nullptr.
// Numbers of one or two digits, the most common, are read without a loop; each byte is read
// only after a digit before it, so that the line's LF stops the reading.
inline const Byte* whole_number(const Byte* at, std::uint64_t below, std::uint64_t& value) {
  const unsigned first = digit_of(at[0]);
  if (first >= 10) return nullptr;
  const unsigned second = digit_of(at[1]);
  if (second >= 10) {
    value = first;
    return at + 1;
  }
  if (digit_of(at[2]) >= 10) {
    const std::uint64_t sum = first * 10 + second;
    if (sum >= below) return nullptr;
    value = sum;
    return at + 2;
  }
  const Byte* const start = at;
  std::uint64_t sum = 0;
  for (unsigned digit; (digit = digit_of(*at)) < 10; ++at) sum = sum * 10 + digit;
  if (at == start || at - start > 9 || sum >= below) return nullptr;
  value = sum;
  return at;
}

// The digits after a point, one to places_fast_digits of them; the first three, the most common
// count, without a loop, each read only after a digit before it.
inline const Byte* fraction_digits(const Byte* at, RunAngle& angle) {
  const Byte* const start = at;
  std::uint64_t sum = digit_of(at[0]);
  if (sum >= 10) return nullptr;
  if (const unsigned second = digit_of(at[1]); second < 10) {
    sum = sum * 10 + second;
    if (const unsigned third = digit_of(at[2]); third < 10) {
      sum = sum * 10 + third;
      at += 3;
      for (unsigned digit; (digit = digit_of(*at)) < 10; ++at) sum = sum * 10 + digit;
    } else {
      at += 2;
    }
  } else {
    at += 1;
  }
  if (at - start > static_cast<std::ptrdiff_t>(places_fast_digits)) return nullptr;
  angle.fraction = sum;
  angle.digits = static_cast<int>(at - start);
  angle.fraction_text = start;
  return at;
}

// [sign]D[.F] or [sign]DdM'S[.F]"; `ended` as the quick reader tells it.
[[gnu::always_inline]] inline const Byte* run_angle(const Byte* at, RunAngle& angle, bool& ended) {
  angle.negative = *at == '-';
  at += *at == '-' || *at == '+';
  angle.minutes = angle.seconds = 0;
  angle.fraction = 0;
  angle.digits = 0;
  angle.seconds_per_unit = 1;
  angle.fraction_text = at;
  if (!(at = whole_number(at, 360, angle.degrees))) return nullptr;
  if (*at == '.') {
    ended = true;
    angle.seconds_per_unit = 3600;
    return fraction_digits(at + 1, angle);
  }
  ended = false;
  if ((*at | 0x20) != 'd') return at;
  if (!(at = whole_number(at + 1, 60, angle.minutes)) || *at != '\'' ||
      !(at = whole_number(at + 1, 60, angle.seconds)))
    return nullptr;
  if (*at == '.' && !(at = fraction_digits(at + 1, angle))) return nullptr;
  if (*at != '"') return nullptr;
  ended = true;
  return at + 1;
}

inline bool separator_byte(Byte byte) { return byte == ',' || byte == ';' || byte == '\t'; }
inline bool line_end(const Byte* at) { return *at == '\n' || (*at == '\r' && at[1] == '\n'); }
inline bool angle_start(Byte byte) { return digit_of(byte) < 10 || byte == '-' || byte == '+'; }
// What may follow an angle: a blank, a separator, the line's end.
inline bool boundary(const Byte* at) { return *at == ' ' || separator_byte(*at) || line_end(at); }
inline const Byte* skip_spaces(const Byte* at) {
  while (*at == ' ') ++at;
  return at;
}

// An angle's text as write_decimal_angle() writes it: the whole-number way where its guard
// lets it, else the extended formula.
// Inline in each of the line's two places, as is the line in the loop.
[[gnu::always_inline]] inline std::size_t run_angle_text(const numbers::Arithmetic& arithmetic, const RunAngle& a,
                                                         int places, char* out) {
  FixedPlaces fixed;
  if (rounded_places_fast(a.degrees, a.minutes * 60 + a.seconds, a.fraction, a.digits, a.seconds_per_unit, places,
                          fixed))
    return write_fixed(fixed, a.negative, places, out);
  return write_decimal(angle_value(arithmetic, a.reading()), places, out);
}

// The output line of a common line at `line`, whose line feed lies before the block's end, and
// the byte after its LF, or nullptr. Each angle's text is written as soon as the angle is read,
// from the reader's numbers at hand: a line declined after that leaves bytes past `written`
// in the room, which the next line overwrites.
[[gnu::always_inline]] inline const Byte* run_line_text(const numbers::Arithmetic& arithmetic, const Byte* line,
                                                        int places, char* out, std::size_t& written) {
  RunAngle angle;
  bool ended = false;
  const Byte* at = line;
  if (!angle_start(*at) || !(at = run_angle(at, angle, ended)) || !boundary(at)) return nullptr;
  std::size_t length = run_angle_text(arithmetic, angle, places, out);
  at = skip_spaces(at);
  if (!line_end(at)) {
    char separator = ' ';
    if (separator_byte(*at)) separator = static_cast<char>(*at++), at = skip_spaces(at);
    else if (!ended) return nullptr;  // "40 26 46" and the like: blank-separated numbers of one angle
    if (!angle_start(*at) || !(at = run_angle(at, angle, ended)) || !boundary(at)) return nullptr;
    at = skip_spaces(at);
    if (!line_end(at)) return nullptr;
    out[length++] = separator;
    length += run_angle_text(arithmetic, angle, places, out + length);
  }
  if (static_cast<std::size_t>(at - line) > batch::input_block) return nullptr;
  if (*at == '\r') out[length++] = '\r', ++at;
  out[length++] = '\n';
  written = length;
  return at + 1;
}

}  // namespace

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
  // Every line that starts before the last line feed ends at or before it.
  const Byte* lines_end = end;
  while (lines_end > begin && lines_end[-1] != '\n') --lines_end;
  if (room < longest_coordinate_line) return run;
  // The last place in the room where a line may start.
  const char* const last_start = out + (room - longest_coordinate_line);
  for (;;) {
    // The common lines in a row, by pointers to the line and its text.
    const Byte* line = begin + run.consumed;
    char* at = out + run.written;
    for (std::size_t quick = 0; line != lines_end && at <= last_start;) {
      const Byte* const next = run_line_text(arithmetic, line, places, at, quick);
      if (!next) break;
      at += quick;
      line = next;
    }
    run.consumed = static_cast<std::size_t>(line - begin);
    run.written = static_cast<std::size_t>(at - out);
    if (line == lines_end || at > last_start) return run;
    const auto* line_feed = static_cast<const std::uint8_t*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    if (!line_feed) return run;
    std::size_t length = static_cast<std::size_t>(line_feed - line);
    const bool crlf = length > 0 && line[length - 1] == '\r';
    length -= crlf;
    // A longer line is the loop's to refuse (no common line is, but blanks can make one so).
    if (length > batch::input_block) return run;
    std::size_t written = common_decimal_line(arithmetic, {reinterpret_cast<const char*>(line), length}, places, at);
    if (written == 0) return run;
    if (crlf) at[written++] = '\r';
    at[written++] = '\n';
    run.written += written;
    run.consumed = static_cast<std::size_t>(line_feed + 1 - begin);
  }
}

}  // namespace degcalc::geo
