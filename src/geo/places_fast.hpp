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

// The same from the angle's numbers: `degrees` whole degrees and `seconds` (below 3600) whole
// seconds, plus `fraction` / 10^digits (digits at most places_fast_digits) of the unit of
// `seconds_per_unit` seconds. Inline for the runs' loop, whose reader has these numbers at hand;
// rounded_places_fast() gives the same numbers to it.
inline bool rounded_places_fast(std::uint64_t degrees, std::uint64_t seconds, std::uint64_t fraction, int digits,
                                std::uint64_t seconds_per_unit, int places, FixedPlaces& value) {
  using u128 = unsigned __int128;
  // Whole degrees (the 0 of a point on the equator) pass every extended rounding unchanged.
  if (digits == 0 && seconds == 0) {
    value = {degrees, 0};
    return true;
  }
  // X = degrees * 10^places + (seconds * 10^g + fraction * unit * 10^(g - digits)) /
  // (3600 * 10^(g - places)), g the larger of digits and places: the rest stays below
  // 7200 * 10^15 < 2^63.
  const int g = digits > places ? digits : places;
  const std::uint64_t rest = seconds * power_of_ten(g) + fraction * seconds_per_unit * power_of_ten(g - digits);
  std::uint64_t quotient, remainder, divisor;
  if (g == places) {  // the common case: a constant divisor, a multiplication
    divisor = 3600;
    quotient = rest / 3600;
    remainder = rest % 3600;
  } else {
    divisor = 3600 * power_of_ten(g - places);
    quotient = rest / divisor;
    remainder = rest % divisor;
  }
  // q + 1, which must be below 2^64 (quotient + 1 is below 2 * 10^places + 1).
  std::uint64_t q_next;
  if (__builtin_mul_overflow(degrees, power_of_ten(places), &q_next) ||
      __builtin_add_overflow(q_next, quotient + 1, &q_next))
    return false;
  const std::uint64_t twice = 2 * remainder;
  const std::uint64_t distance = twice > divisor ? twice - divisor : divisor - twice;
  // The guard in 64 bits where den * (q + 1) fits them, as it does but at the most places: a
  // distance of 2^(64 - places_guard_bits) or more passes it then.
  constexpr std::uint64_t passing_distance = std::uint64_t{1} << (64 - places_guard_bits);
  std::uint64_t bound;
  if (__builtin_mul_overflow(divisor, q_next, &bound)
          ? (static_cast<u128>(distance) << places_guard_bits) <= static_cast<u128>(divisor) * q_next
          : distance < passing_distance && distance << places_guard_bits <= bound)
    return false;
  // The quotient is below 2 * 10^places: at most two more whole degrees, and the places.
  const std::uint64_t unit = power_of_ten(places);
  value = {degrees, quotient + (twice > divisor)};
  for (int carry = 0; carry < 2; ++carry) {
    if (value.places < unit) break;
    value.places -= unit;
    ++value.degrees;
  }
  return true;
}

}  // namespace degcalc::geo
