// The formula's five roundings in one extended unit.
#include "numbers/formula.hpp"

#include <bit>
#include <cmath>

#include "numbers/extended.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"

namespace degcalc::numbers {

namespace {

// A unit that can run a stretch of operations with its error flags read once at the end.
template <typename U>
concept HasErrorStretch = requires(typename U::value v) {
  typename U::ErrorStretch;
  U::add_in_stretch(v, v);
  U::div_in_stretch(v, v);
  U::to_single_in_stretch(v);
};

// The five steps in one error stretch. Every error that they can raise is error 6 (invalid:
// a NaN that a step makes; overflow: the store), and division by zero cannot happen with the
// divisors 60 and 3600, so the first failing step and the stretch as a whole name the same
// error; a batch of a million angles then does not pay for five status clears each.
template <HasErrorStretch U>
FormulaResult formula_in_one_stretch(float degrees, float minutes, float seconds) {
  [[maybe_unused]] typename U::Environment environment;
  auto single = [](float x) { return U::from_single(std::bit_cast<std::uint32_t>(x)); };
  using V = typename U::value;
  const V sixty = single(60.0f), thirty_six_hundred = single(3600.0f);
  const V d = single(degrees), m = single(minutes), s = single(seconds);
  const typename U::ErrorStretch stretch;  // after the loads, which may raise invalid
  const V t2 = U::add_in_stretch(U::div_in_stretch(m, sixty), d);
  const V t4 = U::add_in_stretch(t2, U::div_in_stretch(s, thirty_six_hundred));
  const std::uint32_t result = U::to_single_in_stretch(t4);
  if (const unsigned error = error_for(stretch.errors())) return {0.0f, error};
  return {std::bit_cast<float>(result), 0};
}

}  // namespace

template <ExtendedUnit U>
FormulaResult formula(float degrees, float minutes, float seconds) {
  float fast = 0.0f;
  if (formula_fast(degrees, minutes, seconds, fast)) return {fast, 0};
  return formula_exact<U>(degrees, minutes, seconds);
}

template <ExtendedUnit U>
FormulaResult formula_exact(float degrees, float minutes, float seconds) {
  if constexpr (HasErrorStretch<U>) {
    return formula_in_one_stretch<U>(degrees, minutes, seconds);
  }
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

template <ExtendedUnit U>
Extended extended_formula(Extended degrees, Extended minutes, Extended seconds) {
  [[maybe_unused]] typename U::Environment environment;
  auto single = [](float x) { return U::from_single(std::bit_cast<std::uint32_t>(x)); };
  if constexpr (HasErrorStretch<U>) {
    // No flag is wanted: the operations without their status reads, as in one error stretch.
    const auto t2 = U::add_in_stretch(U::div_in_stretch(U::from_bits(minutes), single(60.0f)), U::from_bits(degrees));
    return U::bits(U::add_in_stretch(t2, U::div_in_stretch(U::from_bits(seconds), single(3600.0f))));
  }
  Flags flags = 0;
  const auto t1 = U::div(U::from_bits(minutes), single(60.0f), flags);
  const auto t2 = U::add(t1, U::from_bits(degrees), flags);
  const auto t3 = U::div(U::from_bits(seconds), single(3600.0f), flags);
  return U::bits(U::add(t2, t3, flags));
}

template FormulaResult formula<SoftUnit>(float degrees, float minutes, float seconds);
template FormulaResult formula_exact<SoftUnit>(float degrees, float minutes, float seconds);
template Extended extended_formula<SoftUnit>(Extended degrees, Extended minutes, Extended seconds);

#if DEGCALC_HARD_UNIT
template FormulaResult formula<HardUnit>(float degrees, float minutes, float seconds);
template FormulaResult formula_exact<HardUnit>(float degrees, float minutes, float seconds);
template Extended extended_formula<HardUnit>(Extended degrees, Extended minutes, Extended seconds);
#endif

}  // namespace degcalc::numbers
