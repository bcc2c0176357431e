// The conversion's formula, degrees + minutes / 60 + seconds / 3600, in a given extended unit:
// defined in formula.cpp for HardUnit (where it exists) and SoftUnit.
#pragma once
#include <cstdint>

#include "numbers/extended.hpp"
#include "numbers/fast_paths.hpp"
#include "numbers/results.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// Four roundings to extended and the store to Single, in this order:
//   t1 = minutes / 60, t2 = t1 + degrees, t3 = seconds / 3600, t4 = t2 + t3, Single(t4).
// The first step whose flags are an error stops the formula with that error; with finite
// Singles only the store can raise one (overflow, at 2^128 - 2^103 and above).
// Takes formula_fast (fast_paths.hpp) where it applies, else formula_exact: the same bits
// either way.
template <ExtendedUnit U>
FormulaResult formula(float degrees, float minutes, float seconds);

// The five roundings in the unit, step by step.
template <ExtendedUnit U>
FormulaResult formula_exact(float degrees, float minutes, float seconds);

// The same four extended roundings on extended operands, without the store to Single: the
// value that coordinate conversion rounds to its own decimal places. Finite operands below
// 2^16000 cannot raise an error here, so none is reported.
template <ExtendedUnit U>
Extended extended_formula(Extended degrees, Extended minutes, Extended seconds);

}  // namespace degcalc::numbers
