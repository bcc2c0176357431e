// The conversion's formula, degrees + minutes / 60 + seconds / 3600, in a given extended unit:
// defined in formula.cpp for HardUnit (where it exists) and SoftUnit.
#pragma once
#include <cstdint>

#include "numbers/results.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// Four roundings to extended and the store to Single, in this order:
//   t1 = minutes / 60, t2 = t1 + degrees, t3 = seconds / 3600, t4 = t2 + t3, Single(t4).
// The first step whose flags are an error stops the formula with that error; with finite
// Singles only the store can raise one (overflow, at 2^128 - 2^103 and above).
template <ExtendedUnit U>
FormulaResult formula(float degrees, float minutes, float seconds);

}  // namespace degcalc::numbers
