// The one entry point to the numbers subsystem for the rest of the program: the three
// conversions that the procedure needs, bound to one extended unit (hardware or software).
// Start-up picks the unit once; after that, which one runs is invisible.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/extended.hpp"
#include "numbers/results.hpp"

namespace degcalc::numbers {

struct Arithmetic {
  const char* name;  // "hardware" or "software"
  // line holds the field text and ends with a zero byte; start indexes into it.
  FieldResult (*read_field)(const std::uint8_t* line, std::size_t start);
  std::string_view (*number_text)(float value, NumberTextBuffer& buffer);
  // degrees + minutes / 60 + seconds / 3600, five roundings, the store to Single last.
  FormulaResult (*formula)(float degrees, float minutes, float seconds);
  // The formula's four extended roundings on extended operands, without the store to Single.
  Extended (*extended_formula)(Extended degrees, Extended minutes, Extended seconds);
};

const Arithmetic& hardware_arithmetic();  // only when hardware_unit_present() (hard_unit.hpp)
const Arithmetic& software_arithmetic();

}  // namespace degcalc::numbers
