// What an extended unit offers. Two units meet this: the hardware unit (the 80-bit long double
// of x86-64 under a fixed x87 control word) and the software unit (integer arithmetic only).
// The conversions and the formula are templates over a unit, so each unit runs at full speed
// and both give the same bits.
#pragma once
#include <concepts>
#include <cstdint>

#include "numbers/extended.hpp"

namespace degcalc::numbers {

// Every operation rounds to the extended format, to nearest with ties to even, and ORs the
// exception flags it raised into `flags`. The caller decides what a flag means.
template <typename U>
concept ExtendedUnit = requires(typename U::value a, typename U::value b, Flags& flags,
                                std::uint32_t single, std::uint64_t wide, Extended image) {
  // Puts the unit into the working environment (64-bit precision, round to nearest even,
  // flags clear) for the life of the object, and the previous settings back afterwards.
  typename U::Environment;
  { U::from_single(single) } -> std::same_as<typename U::value>;  // exact
  { U::from_double(wide) } -> std::same_as<typename U::value>;    // exact
  { U::from_integer(wide) } -> std::same_as<typename U::value>;   // exact for any uint64
  { U::add(a, b, flags) } -> std::same_as<typename U::value>;
  { U::sub(a, b, flags) } -> std::same_as<typename U::value>;
  { U::mul(a, b, flags) } -> std::same_as<typename U::value>;
  { U::div(a, b, flags) } -> std::same_as<typename U::value>;
  { U::negate(a) } -> std::same_as<typename U::value>;
  // -1 less, 0 equal, 1 greater, 2 unordered (a NaN operand; raises invalid).
  { U::compare(a, b, flags) } -> std::same_as<int>;
  { U::to_double(a, flags) } -> std::same_as<std::uint64_t>;  // binary64 bits
  { U::to_single(a, flags) } -> std::same_as<std::uint32_t>;  // binary32 bits
  { U::bits(a) } -> std::same_as<Extended>;
  { U::from_bits(image) } -> std::same_as<typename U::value>;
};

}  // namespace degcalc::numbers
