// The value of an angle as read: the formula's extended result on the magnitude's components,
// then the sign.
#pragma once
#include "geo/notation_reader.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {

numbers::Extended angle_value(const numbers::Arithmetic& arithmetic, const Angle& angle);

}  // namespace degcalc::geo
