// The formula's five roundings in one extended unit.
#include "numbers/formula.hpp"

#include <bit>

#include "numbers/extended.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"

namespace degcalc::numbers {

template <ExtendedUnit U>
FormulaResult formula(float degrees, float minutes, float seconds) {
  [[maybe_unused]] typename U::Environment environment;
  using V = typename U::value;
  auto single = [](float x) { return U::from_single(std::bit_cast<std::uint32_t>(x)); };
  const V sixty = single(60.0f), thirty_six_hundred = single(3600.0f);
  // Each step's own flags; the first step whose flags are an error decides.
  Flags step_flags[5] = {};
  const V t1 = U::div(single(minutes), sixty, step_flags[0]);
  const V t2 = U::add(t1, single(degrees), step_flags[1]);
  const V t3 = U::div(single(seconds), thirty_six_hundred, step_flags[2]);
  const V t4 = U::add(t2, t3, step_flags[3]);
  const std::uint32_t result = U::to_single(t4, step_flags[4]);
  for (const Flags flags : step_flags) {
    if (const unsigned error = error_for(flags)) return {0.0f, error};
  }
  return {std::bit_cast<float>(result), 0};
}

template FormulaResult formula<SoftUnit>(float degrees, float minutes, float seconds);
#if DEGCALC_HARD_UNIT
template FormulaResult formula<HardUnit>(float degrees, float minutes, float seconds);
#endif

}  // namespace degcalc::numbers
