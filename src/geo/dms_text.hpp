// An extended value written as degrees, minutes and seconds: the magnitude rounded once to the
// asked decimals of a second, from its exact binary value (ties to even), the carry done in
// whole numbers, so that a second never shows as 60. Two forms that --geo reads back:
// symbols in UTF-8 (40°26′46.000″N) and colons (40:26:46.000N).
//
// Settled here: minutes and seconds have two digits (05′, 03.5″); a latitude gets N or S and a
// longitude E or W, anything else a minus sign when negative; a value that rounds to zero has
// no minus sign and the northern or eastern letter.
#pragma once
#include <cstddef>

#include "numbers/extended.hpp"

namespace degcalc::geo {

enum class DmsForm { symbols, colons };
enum class AngleKind { unknown, latitude, longitude };

// "-359°59′59.999999999999999″" and a letter fit.
inline constexpr std::size_t longest_dms_text = 48;

// `value` is finite with a magnitude below 10^9; `places` is 0 to 15.
std::size_t write_dms(numbers::Extended value, int places, AngleKind kind, DmsForm form, char* out);

}  // namespace degcalc::geo
