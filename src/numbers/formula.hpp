// The conversion's formula, degrees + minutes / 60 + seconds / 3600, in a given extended unit:
// defined in formula.cpp for HardUnit (where it exists) and SoftUnit.
#pragma once
#include <cstdint>

#include "numbers/extended.hpp"
#include "numbers/results.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// Four roundings to extended and the store to Single, in this order:
//   t1 = minutes / 60, t2 = t1 + degrees, t3 = seconds / 3600, t4 = t2 + t3, Single(t4).
// The first step whose flags are an error stops the formula with that error; with finite
// Singles only the store can raise one (overflow, at 2^128 - 2^103 and above).
// Takes formula_fast where it applies, else formula_exact: the same bits either way.
template <ExtendedUnit U>
FormulaResult formula(float degrees, float minutes, float seconds);

// The five roundings in the unit, step by step.
template <ExtendedUnit U>
FormulaResult formula_exact(float degrees, float minutes, float seconds);

// The same four steps in binary64, t4 its sum, and a guard: with S = |t1| + |t2| + |t3| + |t4|,
// the binary64 t4 lies within 2^-53 * S * (1 + 2^-50) of the exact real sum and the extended
// t4 within 2^-64 * S * (1 + 2^-50), so both lie within 2^-53 * S * (1 + 2^-10) of each other.
// The radius R = 2^-51 * S, less the rounding of t4 - R and t4 + R (at most 2^-53 * (S + R)),
// still spans that. When t4 - R and t4 + R round to the same finite Single (the same bits, so
// that +0 and -0 differ), the extended t4 between them rounds to it too, rounding being
// monotone, and the store cannot overflow. Otherwise false, and the exact path decides.
// No step can underflow in binary64: the smallest Single over 3600 is far above its range.
inline constexpr double formula_fast_radius = 0x1p-51;
bool formula_fast(float degrees, float minutes, float seconds, float& result);

// The same four extended roundings on extended operands, without the store to Single: the
// value that coordinate conversion rounds to its own decimal places. Finite operands below
// 2^16000 cannot raise an error here, so none is reported.
template <ExtendedUnit U>
Extended extended_formula(Extended degrees, Extended minutes, Extended seconds);

}  // namespace degcalc::numbers
