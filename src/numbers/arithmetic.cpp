// The two bindings of the conversions and the formula: one to the hardware unit, one to the
// software unit.
#include "numbers/arithmetic.hpp"

#include "numbers/field_reader.hpp"
#include "numbers/formula.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/number_text.hpp"
#include "numbers/soft_unit.hpp"

namespace degcalc::numbers {
namespace {

template <ExtendedUnit U>
constexpr Arithmetic bind(const char* name) {
  return Arithmetic{name, &read_field<U>, &number_text<U>, &formula<U>, &extended_formula<U>};
}

constexpr Arithmetic software = bind<SoftUnit>("software");
#if DEGCALC_HARD_UNIT
constexpr Arithmetic hardware = bind<HardUnit>("hardware");
#endif

}  // namespace

const Arithmetic& hardware_arithmetic() {
#if DEGCALC_HARD_UNIT
  return hardware;
#else
  return software;  // never asked for: hardware_unit_present() is false
#endif
}

const Arithmetic& software_arithmetic() { return software; }

}  // namespace degcalc::numbers
