// An angle's decimal degrees at fixed places straight from its decimal digits, in whole-number
// arithmetic, wherever a guard shows that this is also what the formula's extended result
// rounds to; anything else is left to the extended path, which has the final word.
//
// Why it holds. All operands are magnitudes (the sign comes after), so each of the extended
// path's roundings (the three components read to extended, the two divisions, the two sums)
// multiplies a non-negative partial result by some (1 + e) with |e| <= 2^-64, and no term goes
// through more than four of them: the extended value V and the exact value R of the digits
// satisfy |V - R| <= ((1 + 2^-64)^4 - 1) * R < 2^-61.9 * R. Let X = R * 10^places = q + r / den
// (0 <= r < den). When X lies farther than X * 2^-61 from the nearest tie q + 1/2, V * 10^places
// lies on the same side of it, and both round to the same whole number. With X < q + 1 the guard
//   |2r - den| * 2^places_guard_bits > den * (q + 1),   places_guard_bits = 60,
// implies exactly that, in 128-bit integers. An exact tie (2r = den) always goes to the
// extended path. Whole degrees need no guard: every rounding leaves them as they are.
#pragma once
#include <cstdint>

#include "geo/decimal_places.hpp"
#include "geo/notation_reader.hpp"

namespace degcalc::geo {

inline constexpr int places_guard_bits = 60;
// The most fraction digits (trailing zeros dropped) that the whole-number way takes: with at
// most 15 digits and 15 places every intermediate fits 64 bits.
inline constexpr std::size_t places_fast_digits = 15;

// round(|angle| * 10^places), as whole degrees and places, into `value` and true, or false
// where the guard or the bounds say no (a fraction in more than one component, more than
// places_fast_digits fraction digits, a result of 2^64 or more, a value too near a tie; never
// for whole degrees). `places` is 0 to 15.
bool rounded_places_fast(const Angle& angle, int places, FixedPlaces& value);

}  // namespace degcalc::geo
