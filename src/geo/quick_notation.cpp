// A byte class table and one pass over the line; whatever the pass does not know ends it.
#include "geo/quick_notation.hpp"

#include <array>
#include <cstdint>

#include "geo/decimal_extended.hpp"

namespace degcalc::geo {
namespace {

enum Class : std::uint8_t { unknown, digit, space, separator };

constexpr std::array<Class, 256> classes = [] {
  std::array<Class, 256> table{};
  for (unsigned byte = '0'; byte <= '9'; ++byte) table[byte] = digit;
  table[' '] = space;
  table[','] = table[';'] = table['\t'] = separator;
  return table;
}();

// A cursor over the line; class_at() of the end is `unknown`.
struct Cursor {
  std::string_view line;
  std::size_t at = 0;

  Class class_at() const { return at < line.size() ? classes[static_cast<unsigned char>(line[at])] : unknown; }
  bool at_end() const { return at == line.size(); }
  // The bytes from `begin` to `end`, both within the line: without substr's checks.
  std::string_view piece(std::size_t begin, std::size_t end) const { return {line.data() + begin, end - begin}; }
  bool take(char byte) {
    if (at < line.size() && line[at] == byte) return ++at, true;
    return false;
  }
  void skip_spaces() {
    while (at < line.size() && line[at] == ' ') ++at;
  }
  // The end of the digits from `from` on. Locals, not members: a store through a byte
  // pointer could change any member, so the compiler would keep them in memory.
  std::size_t digits_end(std::size_t from) const {
    const char* const text = line.data();
    std::size_t end = from;
    while (end < line.size() && static_cast<unsigned char>(text[end] - '0') < 10) ++end;
    return end;
  }
  // Digits (at least one, at most nine, so that the value never reaches the reader's cap).
  bool integer(std::uint64_t& value) {
    const char* const text = line.data();
    std::size_t end = at;
    std::uint64_t sum = 0;
    for (unsigned digit; end < line.size() && (digit = static_cast<unsigned char>(text[end] - '0')) < 10; ++end)
      sum = sum * 10 + digit;
    const bool nine_at_most = end > at && end - at <= 9;
    value = sum;
    at = end;
    return nine_at_most;
  }
  // Digits, then a point and at least one digit when a point follows.
  bool number(Component& c, std::uint64_t below) {
    const std::size_t start = at;
    if (!integer(c.integer) || c.integer >= below) return false;
    if (take('.')) {
      const std::size_t fraction = at;
      at = digits_end(at);
      if (at == fraction || at - fraction > most_fraction_digits) return false;
      c.fraction = piece(fraction, at);
    }
    c.written = piece(start, at);
    return true;
  }
};

// One angle; `ended` tells whether the reader would end it at a blank even if a number
// followed (a fraction, or all three units marked), as a blank-separated pair needs.
bool angle(Cursor& cursor, Angle& a, bool& ended) {
  if (cursor.take('-')) a.negative = true;
  else cursor.take('+');
  // Below 360 every angle is in range: no hemisphere letters are taken here.
  if (!cursor.number(a.degrees, 360)) return false;
  ended = !a.degrees.fraction.empty();
  if (ended || (!cursor.take('d') && !cursor.take('D'))) return true;
  // Whole degrees and minutes, then seconds with any fraction: D d M ' S "
  const std::size_t minutes = cursor.at;
  if (!cursor.integer(a.minutes.integer) || a.minutes.integer >= 60) return false;
  a.minutes.written = cursor.piece(minutes, cursor.at);
  if (!cursor.take('\'') || !cursor.number(a.seconds, 60) || !cursor.take('"')) return false;
  return ended = true;
}

// An angle that the reader would see whole: what follows it is the end, a space or a separator.
bool angle_then_boundary(Cursor& cursor, Angle& a, bool& ended) {
  return angle(cursor, a, ended) && cursor.class_at() != digit &&
         (cursor.at_end() || cursor.class_at() != unknown);
}

}  // namespace

bool read_common_coordinates(std::string_view line, Angle (&angles)[2], int& count, char& pair_separator) {
  Cursor cursor{line};
  bool ended = false;
  // A blank-only line, leading blanks and the like are the reader's.
  if (cursor.class_at() != digit && !(cursor.at < line.size() && (line[0] == '-' || line[0] == '+'))) return false;
  if (!angle_then_boundary(cursor, angles[0], ended)) return false;
  cursor.skip_spaces();
  if (cursor.at_end()) return count = 1, true;
  if (cursor.class_at() == separator) {
    pair_separator = line[cursor.at++];
    cursor.skip_spaces();
  } else if (!ended || cursor.at == 0 || line[cursor.at - 1] != ' ') {
    return false;  // "40 26 46" and the like: blank-separated numbers of one angle
  }
  if (cursor.class_at() != digit && !(cursor.at < line.size() && (line[cursor.at] == '-' || line[cursor.at] == '+')))
    return false;
  if (!angle_then_boundary(cursor, angles[1], ended)) return false;
  cursor.skip_spaces();
  if (!cursor.at_end()) return false;
  count = 2;
  return true;
}

bool read_common_coordinates(std::string_view line, Reading& reading) {
  return read_common_coordinates(line, reading.angle, reading.angles, reading.separator);
}

}  // namespace degcalc::geo
