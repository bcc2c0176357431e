// The extended units that the typed tests of the conversions run in: each one that exists here.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "numbers/hard_unit.hpp"

namespace degcalc::numbers {

#if DEGCALC_HARD_UNIT
using UnitsUnderTest = ::testing::Types<HardUnit>;
#endif

struct UnitName {
  template <typename U>
  static std::string GetName(int) {
#if DEGCALC_HARD_UNIT
    if (std::is_same_v<U, HardUnit>) return "hardware";
#endif
    return "software";
  }
};

}  // namespace degcalc::numbers
