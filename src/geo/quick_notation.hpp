// The quick reader of the common ASCII coordinate lines (40.446195,-79.982222 and
// 40d26'46.123" 0): the same reading as the notation reader, or "not sure" for anything else.
#pragma once
#include <string_view>

#include "geo/notation_reader.hpp"

namespace degcalc::geo {

// Fills `reading` and returns true only for a line of these forms, each of which the notation
// reader reads to the same angles: one or two angles of `[sign]D[.F]` or `[sign]DdM'S[.F]"`,
// an optional comma, semicolon or tab between them, spaces around them, nothing else, and
// every number inside its range. False (and `reading` unspecified) sends the line to the
// notation reader, which has the final word and all the messages.
bool read_common_coordinates(std::string_view line, Reading& reading);

// The same reading into `angles` (default ones, which it fills), their count (1 or 2) and the
// separator of a pair: for a caller that needs no more of a Reading.
bool read_common_coordinates(std::string_view line, Angle (&angles)[2], int& count, char& separator);

}  // namespace degcalc::geo
