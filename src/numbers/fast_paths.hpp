// The conversions' fast paths that need no extended unit, for loops over many values (the
// batch mode's common lines): each gives the bits that both units give wherever it is taken
// and declines everywhere else, where the caller takes the unit's own conversion.
#pragma once
#include <cstdint>

#include "numbers/results.hpp"

namespace degcalc::numbers {

// A plain field: an optional "-", then at most plain_field_digits digits with at most one
// point among them, at least one digit. Its mantissa M (all its digits) is below 10^7 and it
// has at most seven digits after the point, so its Single is the field reader's fast path's
// (M, or M / 10^k in binary64, then to Single; its header says why those bits are the exact
// path's). The digits are found and read eight bytes at a time. Returns the byte after the
// field's text, with `value` set, or nullptr when the text is not a plain field; the value is
// the field reader's when that byte is a comma or the end of the line. Reads no byte at or
// beyond field + plain_field_reach. The long test plain_field_long tries every plain field.
inline constexpr int plain_field_digits = 7;
inline constexpr int plain_field_reach = 10;
const std::uint8_t* read_plain_field(const std::uint8_t* field, float& value);

// The formula in binary64 (formula.hpp): the same four steps, t4 their sum, and a guard:
// with S = |t1| + |t2| + |t3| + |t4|, the binary64 t4 lies within 2^-53 * S * (1 + 2^-50) of
// the exact real sum and the extended t4 within 2^-64 * S * (1 + 2^-50), so both lie within
// 2^-53 * S * (1 + 2^-10) of each other. The radius R = 2^-51 * S, less the rounding of
// t4 - R and t4 + R (at most 2^-53 * (S + R)), still spans that. When t4 - R and t4 + R round
// to the same finite Single (the same bits, so that +0 and -0 differ), the extended t4
// between them rounds to it too, rounding being monotone, and the store cannot overflow.
// Otherwise false, and the exact path decides. No step can underflow in binary64: the
// smallest Single over 3600 is far above its range.
inline constexpr double formula_fast_radius = 0x1p-51;
bool formula_fast(float degrees, float minutes, float seconds, float& result);

// The number text (number_text.hpp) wherever its fast digits are taken (magnitudes from
// 2^-50 to 2^23 but for a few next to a rounding boundary), and for zero, infinities and NaNs;
// false, with the buffer unspecified, for the rest. A plain form with one to seven digits
// before the point is laid out eight bytes at a time. number_text() of each unit takes it
// first, so the exhaustive number text test tries it on every Single.
bool number_text_fast(float value, NumberTextBuffer& buffer);

}  // namespace degcalc::numbers
