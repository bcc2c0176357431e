// Runs of common answer lines converted in one pass: one to three plain fields (an optional
// "-", at most seven digits, at most one point) separated by commas and ended by LF or CR LF,
// the most frequent lines of a batch by far. Each field, the formula and the number text take
// the unit-free fast paths (numbers/fast_paths.hpp) and the unit only where the formula's or
// the number text's fast path declines, so a run gives convert_line's bytes for those lines
// without finding the line end first, zeroing it or calling per line through the converter.
// Any other line (an empty field, blanks, an exponent, a fourth field, a NaN or an overflow)
// ends the run and goes to convert_line. The long test common_lines_long sets runs of such
// lines against convert_line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "batch/line_stream.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::batch {

// Converts the common lines at the start of [begin, end) while `room` bytes at `out` hold
// longest_output_line more; stops before the first line that is not common.
LineRun convert_common_lines(const numbers::Arithmetic& arithmetic, const std::uint8_t* begin,
                             const std::uint8_t* end, char* out, std::size_t room);

}  // namespace degcalc::batch
