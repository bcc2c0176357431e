// Whether this build has the hardware extended unit.
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

#if DEGCALC_HARD_UNIT
static_assert(ExtendedUnit<HardUnit>);
#endif

bool hardware_unit_present() { return DEGCALC_HARD_UNIT != 0; }

}  // namespace degcalc::numbers
