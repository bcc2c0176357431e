// Components straight into the extended format (never through Single), the formula's four
// extended roundings, and the sign on the whole angle.
#include "geo/angle_value.hpp"

#include "geo/decimal_extended.hpp"

namespace degcalc::geo {

numbers::Extended angle_value(const numbers::Arithmetic& arithmetic, const Angle& angle) {
  auto extended = [](const Component& c) { return decimal_to_extended(c.integer, c.fraction); };
  numbers::Extended value =
      arithmetic.extended_formula(extended(angle.degrees), extended(angle.minutes), extended(angle.seconds));
  if (angle.negative) value.sign_exponent ^= numbers::extended_sign_bit;
  return value;
}

}  // namespace degcalc::geo
