// Runs of common coordinate lines in decimal degrees, converted in one pass: the lines that the
// quick reader takes (one angle or a pair of [sign]D[.F] or [sign]DdM'S[.F]", no hemisphere
// letters), ended by LF or CR LF, written as convert_coordinates writes them, without a call
// per line through the streaming loop's converter. The first line of any other form ends the
// run and goes to convert_coordinates. The long test common_coordinates_long sets runs of
// such lines against convert_coordinates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "batch/line_stream.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {

// A line of the quick reader's forms (without its line end) in decimal degrees at `places`,
// the line end not written; 0 for a line of any other form.
std::size_t common_decimal_line(const numbers::Arithmetic& arithmetic, std::string_view line, int places, char* out);

// Converts the common lines at the start of [begin, end) while `room` bytes at `out` hold
// longest_coordinate_line more; stops before the first line that is not common.
batch::LineRun convert_common_coordinates(const numbers::Arithmetic& arithmetic, int places,
                                          const std::uint8_t* begin, const std::uint8_t* end, char* out,
                                          std::size_t room);

}  // namespace degcalc::geo
