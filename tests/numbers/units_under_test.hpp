// The extended units that the typed tests of the conversions run in: each one that exists here.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"

namespace degcalc::numbers {

#if DEGCALC_HARD_UNIT
using UnitsUnderTest = ::testing::Types<HardUnit, SoftUnit>;
#else
using UnitsUnderTest = ::testing::Types<SoftUnit>;
#endif

struct UnitName {
  template <typename U>
  static std::string GetName(int) {
    return std::is_same_v<U, SoftUnit> ? "software" : "hardware";
  }
};

}  // namespace degcalc::numbers
