// The formula's binary64 fast path against the extended path, in each unit, on the inputs
// where the two are most likely to part: every angle D,M,S.sss (D < 360, M < 60, thousandths
// of a second), and seeded triples whose exact sum lies next to a midpoint between two
// Singles, where a guard that is too narrow lets the binary64 sum round the other way.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "numbers/formula.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"
#include "parallel_sweep.hpp"
#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

struct Triple {
  float degrees, minutes, seconds;
};

// True when the fast path declines or gives the exact path's bits.
template <typename U>
bool agrees(const Triple& t) {
  float fast = 0.0f;
  if (!formula_fast(t.degrees, t.minutes, t.seconds, fast)) return true;
  const FormulaResult exact = formula_exact<U>(t.degrees, t.minutes, t.seconds);
  return exact.error == 0 && std::bit_cast<std::uint32_t>(exact.value) == std::bit_cast<std::uint32_t>(fast);
}

template <typename U>
void report(const char* family, const Triple& t) {
  float fast = 0.0f;
  formula_fast(t.degrees, t.minutes, t.seconds, fast);
  const FormulaResult exact = formula_exact<U>(t.degrees, t.minutes, t.seconds);
  ADD_FAILURE() << family << std::hexfloat << ": " << t.degrees << ", " << t.minutes << ", " << t.seconds
                << ": fast path " << fast << ", exact path " << exact.value << " (error " << exact.error << ")";
}

template <typename U>
class FormulaFastPath : public ::testing::Test {};
TYPED_TEST_SUITE(FormulaFastPath, UnitsUnderTest, UnitName);

constexpr std::uint64_t thousandths = 60'000;
constexpr std::uint64_t angles = 360 * 60 * thousandths;

Triple angle(std::uint64_t index) {
  const auto seconds = static_cast<float>(static_cast<double>(index % thousandths) / 1000.0);
  index /= thousandths;
  return {static_cast<float>(index / 60), static_cast<float>(index % 60), seconds};
}

TYPED_TEST(FormulaFastPath, AgreesOnEveryAngleInThousandthsOfASecond) {
  const auto failure = sweep::first_failure(angles, [](std::uint64_t index) { return agrees<TypeParam>(angle(index)); });
  if (failure) report<TypeParam>("angle", angle(*failure));
}

// Degrees of any magnitude and sign, minutes of any size below 2^20, and seconds chosen so
// that the exact sum falls within a few units in 2^-48 of a Single midpoint; the seconds'
// neighbours step across it. About one in thirty of these is within the binary64 error.
constexpr std::uint64_t near_midpoint_seeds = 20'000'000;
constexpr int neighbours = 2;

Triple near_midpoint(std::uint64_t index) {
  std::mt19937_64 random(index / (2 * neighbours + 1));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 60) - 20);
  const float degrees = static_cast<float>((random() & 1 ? -1 : 1) * magnitude * (1.0 + unit(random)));
  const float minutes = static_cast<float>(std::ldexp(unit(random), static_cast<int>(random() % 20)));
  const long double partial = static_cast<long double>(degrees) + static_cast<long double>(minutes) / 60;
  // The midpoint next to the partial sum: half a Single unit beside the Single nearest it.
  const float nearest = static_cast<float>(partial);
  const long double half_unit = (static_cast<long double>(std::nextafter(nearest, INFINITY)) - nearest) / 2;
  const long double midpoint = nearest + (random() & 1 ? half_unit : -half_unit);
  float seconds = static_cast<float>((midpoint - partial) * 3600);
  for (int step = static_cast<int>(index % (2 * neighbours + 1)) - neighbours; step != 0; step += step < 0 ? 1 : -1)
    seconds = std::nextafter(seconds, step < 0 ? -INFINITY : INFINITY);
  return {degrees, minutes, seconds};
}

TYPED_TEST(FormulaFastPath, AgreesNextToTheMidpointsBetweenSingles) {
  constexpr std::uint64_t count = near_midpoint_seeds * (2 * neighbours + 1);
  const auto failure = sweep::first_failure(count, [](std::uint64_t index) { return agrees<TypeParam>(near_midpoint(index)); });
  if (failure) report<TypeParam>("near a midpoint", near_midpoint(*failure));
}

}  // namespace
}  // namespace degcalc::numbers
