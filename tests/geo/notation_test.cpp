// The notations a coordinate line may be written in, each line against the value of its
// numbers worked out in exact rational arithmetic, and the lines that are refused, with their
// messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exact_reference.hpp"
#include "geo/coordinate_line.hpp"
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"

namespace degcalc::geo {
namespace {

// One angle as its numbers: the sign of the whole angle, then degrees, minutes, seconds.
struct Numbers {
  // Kept apart from the degrees because zero degrees cannot carry a sign: -0:30 is -(0 + 30/60) =
  // -0.5.
  bool negative;
  // Digits with an optional point, here and in the two fields below. A sign must not appear,
  // because set_decimal takes every character other than the point for a digit.
  const char* degrees;
  const char* minutes;
  const char* seconds;
};

// A line that must convert, with the angles expected from it in the order they are written: "79W
// 40N" gives the longitude first. No angles stands for a blank line, whose output is the line end
// alone.
struct Accepted {
  const char* line;
  std::vector<Numbers> angles;
  // What the output puts between the two angles of a pair. It is the comma, semicolon or tab of
  // the input where there is one, and a space where only blanks, marks, letters or signs divide
  // the pair.
  char separator = ' ';
};

// Units that a line leaves out are written as "0", and a fraction stays with the unit it was
// written on: "40 26.5" is 26.5 minutes and no seconds. Literals such as "40\xB0" "26'46\"" are
// split because a hex escape takes in all the hex digits that follow it, so the 26 would otherwise
// become part of the escape.
const Accepted accepted[] = {
    // One angle in each way of writing its numbers.
    {"40°26'46\"", {{false, "40", "26", "46"}}},
    {"40º26'46\"", {{false, "40", "26", "46"}}},
    {"40˚26’46”", {{false, "40", "26", "46"}}},
    {"40°26′46″", {{false, "40", "26", "46"}}},
    {"40°26´46''", {{false, "40", "26", "46"}}},
    {"40d26m46s", {{false, "40", "26", "46"}}},
    {"40D26M46S", {{false, "40", "26", "46"}}},
    {"40d26'46\"", {{false, "40", "26", "46"}}},
    {"40\xB0" "26'46\"", {{false, "40", "26", "46"}}},  // Latin-1 degree sign
    {"40\xF8" "26'46\"", {{false, "40", "26", "46"}}},  // code page 437 degree sign
    {"40° 26' 46.3\"", {{false, "40", "26", "46.3"}}},
    {"40°26'46", {{false, "40", "26", "46"}}},
    {"40°26.5'", {{false, "40", "26.5", "0"}}},
    {"26'46\"", {{false, "0", "26", "46"}}},
    {"46\"", {{false, "0", "0", "46"}}},
    {"40:26:46", {{false, "40", "26", "46"}}},
    {"40:26.5", {{false, "40", "26.5", "0"}}},
    {"40 26 46", {{false, "40", "26", "46"}}},
    {"40 26 46.3 N", {{false, "40", "26", "46.3"}}},
    {"40 26.5", {{false, "40", "26.5", "0"}}},
    {"122.4194155", {{false, "122.4194155", "0", "0"}}},
    {".5", {{false, "0.5", "0", "0"}}},
    {"40.", {{false, "40", "0", "0"}}},
    // Signs and hemispheres on the whole angle.
    {"-73 58 56", {{true, "73", "58", "56"}}},
    {"-33:51:35.9", {{true, "33", "51", "35.9"}}},
    {"-0:30", {{true, "0", "30", "0"}}},
    {"+40 26 46", {{false, "40", "26", "46"}}},
    {"- 40 26", {{true, "40", "26", "0"}}},
    {"\xE2\x88\x92" "40.5", {{true, "40.5", "0", "0"}}},  // U+2212 minus sign
    {"40°26'46\"S", {{true, "40", "26", "46"}}},
    {"40°26'46\" S", {{true, "40", "26", "46"}}},
    {"S40°26'46\"", {{true, "40", "26", "46"}}},
    {"s 40 26 46", {{true, "40", "26", "46"}}},
    {"40:26:46w", {{true, "40", "26", "46"}}},
    {"40d26'46s", {{true, "40", "26", "46"}}},  // s after a ' is south
    {"90N", {{false, "90", "0", "0"}}},
    {"180W", {{true, "180", "0", "0"}}},
    {"360", {{false, "360", "0", "0"}}},
    // Pairs told apart by separators, hemispheres, marks or signs.
    {"40.446195,-79.982222", {{false, "40.446195", "0", "0"}, {true, "79.982222", "0", "0"}}, ','},
    {"40.446195;-79.982222", {{false, "40.446195", "0", "0"}, {true, "79.982222", "0", "0"}}, ';'},
    {"40.446195\t-79.982222", {{false, "40.446195", "0", "0"}, {true, "79.982222", "0", "0"}}, '\t'},
    {"40 26 46 N, 79 58 56 W", {{false, "40", "26", "46"}, {true, "79", "58", "56"}}, ','},
    {"40°26'46\"N 79°58'56\"W", {{false, "40", "26", "46"}, {true, "79", "58", "56"}}},
    {"40:26:46N 79:58:56W", {{false, "40", "26", "46"}, {true, "79", "58", "56"}}},
    {"N 59°12'7.7\" W 02°15'39.6\"", {{false, "59", "12", "7.7"}, {true, "02", "15", "39.6"}}},
    {"N 40 26 46 W 79 58 56", {{false, "40", "26", "46"}, {true, "79", "58", "56"}}},
    {"40 26 46 N 79 58 56 W", {{false, "40", "26", "46"}, {true, "79", "58", "56"}}},
    {"40°26' 79°58'", {{false, "40", "26", "0"}, {false, "79", "58", "0"}}},
    {"40:26:46 79:58:56", {{false, "40", "26", "46"}, {false, "79", "58", "56"}}},
    {"40.446195 -79.982222", {{false, "40.446195", "0", "0"}, {true, "79.982222", "0", "0"}}},
    {"40 26 46 -79 58 56", {{false, "40", "26", "46"}, {true, "79", "58", "56"}}},
    {"79W 40N", {{true, "79", "0", "0"}, {false, "40", "0", "0"}}},
    {"40:26:46 N79:58:56", {{false, "40", "26", "46"}, {false, "79", "58", "56"}}},  // N leads the second
    {"-40.5 N 79.5", {{true, "40.5", "0", "0"}, {false, "79.5", "0", "0"}}},
    {"-40.5 W79.5", {{true, "40.5", "0", "0"}, {true, "79.5", "0", "0"}}},
    // Byte-order mark, no-break spaces, blanks around.
    {"\xEF\xBB\xBF" "40 26 46", {{false, "40", "26", "46"}}},
    {"40\xC2\xA0" "26\xC2\xA0" "46", {{false, "40", "26", "46"}}},
    {"   40.5   ,   -3   ", {{false, "40.5", "0", "0"}, {true, "3", "0", "0"}}, ','},
    {"", {}},
    {"    ", {}},
};

// Builds the expected output without the code under test: "40 26.5" is 40 + 26.5/60 = 40.44166...,
// so 40.442 at 3 places. near_tie is only ever raised here, never cleared, so the caller must pass
// it in as false. One angle close to a tie marks the whole line, because the output is compared as
// a whole.
std::string expected_line(const Accepted& row, int places, bool& near_tie) {
  std::string text;
  for (std::size_t i = 0; i < row.angles.size(); ++i) {
    const Numbers& n = row.angles[i];
    reference::Rational value;
    reference::set_angle(value, n.negative, n.degrees, n.minutes, n.seconds);
    double distance = 1;
    if (i > 0) text += row.separator;
    // distance is measured in units of the last place, so the same angle can be near a tie at one
    // number of places and far from it at another.
    text += reference::rounded_text(value, places, &distance);
    // The extended formula is within a few units of 2^-63 relative of the exact value.
    near_tie = near_tie || distance < 1e-3;
  }
  return text + "\n";
}

// The parameter is the arithmetic unit, so both tables run in full on each unit that units()
// lists.
class Notations : public ::testing::TestWithParam<const numbers::Arithmetic*> {};

TEST_P(Notations, EachAcceptedLineGivesTheExactValueRoundedOnce) {
  for (const Accepted& row : accepted) {
    for (int places = 0; places <= 15; ++places) {
      // Starts afresh for each number of places, so that a tie at one does not skip the rest. 40.5
      // at 0 places is exactly on a tie, distance 0, and is skipped; at 1 place it is 405 whole
      // units, distance 0.5, and is checked.
      bool near_tie = false;
      const std::string expected = expected_line(row, places, near_tie);
      if (near_tie) continue;  // the formula's extended roundings decide, not the exact value
      char out[longest_coordinate_line];
      GeoOptions options;
      options.places = places;
      const CoordinateOutcome outcome = convert_coordinates(*GetParam(), options, row.line, "\n", out);
      EXPECT_FALSE(outcome.failed) << row.line;
      // Comparing the whole text also covers the separator, the zeros that fill up the places, the
      // sign and the line end.
      EXPECT_EQ(std::string(out, outcome.length), expected) << row.line << " at " << places;
    }
  }
}

struct Refused {
  const char* line;
  // The reason alone; the test puts "ERROR: " before it and the line end after it.
  const char* message;
};

// Columns count characters from 1, not bytes: the X after 40°26'46" is at column 10 although the
// degree sign takes two bytes in UTF-8, and a leading byte-order mark is not counted. A missing
// number is reported where it should have begun, which may be one past the end: column 4 for
// "40:". Limits for minutes and seconds exclude 60 itself, while 90, 180 and 360 are still
// accepted as whole angles and only values beyond them are refused.
const Refused refused[] = {
    {"40 26 46 79", "four numbers in a row at column 10"},
    {"40 26.5 79", "a number after one with a fraction at column 9"},
    {"40,26,46", "3 values separated by commas; a line holds one angle or a pair (degrees,minutes,seconds lines are for --batch)"},
    {"-73,58,56", "3 values separated by commas; a line holds one angle or a pair (degrees,minutes,seconds lines are for --batch)"},
    {"40\t26\t46", "3 values separated by tabs; a line holds one angle or a pair (degrees,minutes,seconds lines are for --batch)"},
    {"40N 50S", "two latitudes"},
    {"10E 20W", "two longitudes"},
    {"40:75", "minutes 75 not below 60"},
    {"40:60:00", "minutes 60 not below 60"},
    {"40 26 75.5", "seconds 75.5 not below 60"},
    {"91N", "latitude \"91N\" beyond 90"},
    {"90 0 0.1 N", "latitude \"90 0 0.1 N\" beyond 90"},
    {"200E", "longitude \"200E\" beyond 180"},
    {"360.0000001", "angle \"360.0000001\" beyond 360"},
    {"40,446195", "angle \"446195\" beyond 360"},  // a decimal comma is no pair of angles
    {"-40 S", "sign and hemisphere together at column 5"},
    {"N -40", "sign and hemisphere together at column 3"},
    {"40N79W", "unexpected \"7\" at column 4"},
    {"4E+27", "unexpected \"+\" at column 3"},
    {"1e1", "unexpected \"1\" at column 3"},
    {"&H10", "unexpected \"&\" at column 1"},
    {"40°26'46\"X", "unexpected \"X\" at column 10"},
    {"40°26'46\"\x01", "unexpected \"\\x01\" at column 10"},
    {"40 é", "unexpected \"é\" at column 4"},
    {"\xEF\xBB\xBF" "40 \x80", "unexpected \"\\x80\" at column 4"},
    {"N", "number missing at column 2"},
    {"40:", "number missing at column 4"},
    {".", "number missing at column 1"},
    {"40,", "no angle after the separator at column 3"},
    {",40", "no angle before the separator at column 1"},
    {"40,79;5", "unexpected \";\" at column 6"},
    {"40 N 79 W, 5", "a second angle at column 6"},
    {"1 2.5 3.5 4.5", "a number after one with a fraction at column 7"},
    {"1.5 2.5 3.5", "more than two angles at column 9"},
    {"1.5 2.5 x", "unexpected \"x\" at column 9"},
    {"40:26:46:1", "more than three numbers at column 10"},
    {"40.5:10", "a number after one with a fraction at column 6"},
    {"40°:26", "unexpected \":\" at column 4"},
    {"40'26°", "unit out of order at column 6"},
    {"40°26°", "unit out of order at column 6"},
    {"40:26'", "a mark after colons at column 4"},
    {"40.12345678901234567890123456789012345678901", "more than 40 decimals at column 1"},
};

TEST_P(Notations, EachRefusedLineGivesItsReason) {
  for (const Refused& row : refused) {
    char out[longest_coordinate_line];
    // Default options suffice, as the messages hold no converted value. The line end differs from
    // the "\n" of the accepted lines, which shows that an error line also ends with the one passed
    // in.
    const CoordinateOutcome outcome = convert_coordinates(*GetParam(), GeoOptions{}, row.line, "\r\n", out);
    EXPECT_TRUE(outcome.failed) << row.line;
    // The message takes the place of the whole output, so no angle converted before the fault may
    // remain in front of it: "40N 50S" gives only its reason.
    EXPECT_EQ(std::string(out, outcome.length), std::string("ERROR: ") + row.message + "\r\n") << row.line;
  }
}

// The software unit is always listed, so the suite has at least one parameter on a machine without
// the hardware unit. The list holds addresses, so the units referred to must outlive the tests.
std::vector<const numbers::Arithmetic*> units() {
  std::vector<const numbers::Arithmetic*> list{&numbers::software_arithmetic()};
  if (numbers::hardware_unit_present()) list.push_back(&numbers::hardware_arithmetic());
  return list;
}

// Each unit's own name becomes the test's suffix, so the names must differ and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Units, Notations, ::testing::ValuesIn(units()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace degcalc::geo
