// Whether this build has the hardware extended unit, and whether it takes its settings.
#include "numbers/arithmetic.hpp"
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
  HardUnit::Environment environment;
  std::uint16_t loaded = 0;
  asm volatile("fnstcw %0" : "=m"(loaded));
  return (loaded & 0x1F3F) == (HardUnit::Environment::control_word & 0x1F3F);
#else
  return false;
#endif
}

}  // namespace degcalc::numbers
