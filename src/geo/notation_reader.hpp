// The notation reader: one line of text (or one field of a CSV line) to one angle or a pair,
// or the reason it cannot be read. A pure function of its text, so that any number of lines
// can be read at once on any thread.
//
// An angle: an optional sign, one to three numbers (degrees, minutes, seconds; only the last
// may have a fraction) written with unit marks, joined by colons or separated by blanks, and a
// hemisphere letter before or after it. Settled here:
// - Marks: degrees ° º ˚ d D, and the single bytes 0xB0 (Latin-1) and 0xF8 (code page 437);
//   minutes ' ′ ’ ´ m M; seconds " ″ ” '' and s, where "s" is a seconds mark only right after
//   a number that follows a minutes "m" (40d26m46s); anywhere else S is south.
// - Signs: + - and the minus sign U+2212; a blank may follow the sign. A sign together with a
//   hemisphere letter is refused.
// - Blank-separated numbers are one angle (40 26 46.3 N) unless the first has a fraction, which
//   ends it (40.4462 -79.9822 is a pair). Four numbers in a row are refused, never split.
// - A number that follows a mark directly, without a blank, is the next unit (40°26'46).
//   After a blank it must carry its own mark to belong to the same angle; otherwise it begins
//   the next angle (40°26' 79°58' is a pair).
// - Between two angles without a separator stands a blank (40N 79W; 40N79W is refused).
// - An angle lies within 360 degrees; with N or S within 90, with E or W within 180.
// - A leading UTF-8 byte-order mark and no-break spaces (U+00A0) count as blanks; a line of
//   blanks only is an empty line.
// - Columns in messages count characters (UTF-8 sequences; a byte that is not one counts as
//   one), from 1, the byte-order mark not counted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace degcalc::geo {

enum class Hemisphere : std::uint8_t { none, north, south, east, west };

// One number of an angle as written: its integer part (below 10^9 after the reader's checks)
// and its fraction digits (at most most_fraction_digits).
struct Component {
  std::uint64_t integer = 0;
  std::string_view fraction;
  std::string_view written;  // the number's text, for messages
};

struct Angle {
  bool negative = false;  // a minus sign, or S or W
  Hemisphere hemisphere = Hemisphere::none;
  Component degrees, minutes, seconds;  // absent ones are zero
};

// The reason a line cannot be read, as the text after "ERROR: ".
struct Refusal {
  static constexpr std::size_t room = 160;
  char text[room];
  std::uint8_t length = 0;
  std::string_view view() const { return {text, length}; }
};

struct Reading {
  int angles = 0;  // 0 (an empty line), 1 or 2; -1: refused
  Angle angle[2];
  // How the pair's angles were separated in the line: ',', ';', '\t', or ' ' (blanks only).
  char separator = ' ';
  Refusal refusal;
};

// Reads a line without its line end: one angle or a pair.
Reading read_coordinates(std::string_view line);

// The same without the quick reader of the common forms: for a line the quick reader has
// refused already, and for the test that holds the two to the same readings.
Reading read_coordinates_in_full(std::string_view line);

// Reads one field: exactly one angle (or an empty field: angles == 0).
Reading read_angle(std::string_view field);

}  // namespace degcalc::geo
