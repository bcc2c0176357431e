// Whether this build has the hardware extended unit, and whether it takes its settings.
#include "numbers/hard_unit.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

#if DEGCALC_HARD_UNIT
static_assert(ExtendedUnit<HardUnit>);
#endif

bool hardware_unit_present() { return DEGCALC_HARD_UNIT != 0; }

// The unit is ready when its working control word, once loaded, reads back unchanged: a
// unit (or an emulation of one) that ignores the precision or rounding bits cannot give the
// results the program promises.
bool hardware_unit_ready() {
#if DEGCALC_HARD_UNIT
  x87::Environment environment;
  return (x87::control_word() & x87::settings_bits) == (x87::working_control_word & x87::settings_bits);
#else
  return false;
#endif
}

}  // namespace degcalc::numbers
