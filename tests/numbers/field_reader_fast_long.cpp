// The field reader's fast path against its exact path on every field the fast path takes:
// each mantissa of at most field_fast_digits significant digits at each scale within
// +-field_fast_scale, in each unit. The domain follows the fast path's own bounds, so widening
// them widens the proof with them.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "numbers/field_reader.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"
#include "parallel_sweep.hpp"
#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

constexpr std::uint64_t power_of_ten(int n) { return n == 0 ? 1 : 10 * power_of_ten(n - 1); }
constexpr std::uint64_t mantissas = power_of_ten(field_fast_digits);  // 0 is never a mantissa
constexpr int scales = 2 * field_fast_scale + 1;

int digit_count(std::uint64_t mantissa) {
  int count = 0;
  for (; mantissa != 0; mantissa /= 10) ++count;
  return count;
}

template <typename U>
class FieldReaderFastPath : public ::testing::Test {};
TYPED_TEST_SUITE(FieldReaderFastPath, UnitsUnderTest, UnitName);

TYPED_TEST(FieldReaderFastPath, GivesTheExactPathsSingleOnEveryFieldItTakes) {
  auto split = [](std::uint64_t index) {
    return std::pair{index / scales + 1, static_cast<int>(index % scales) - field_fast_scale};
  };
  const auto failure = sweep::first_failure((mantissas - 1) * scales, [&](std::uint64_t index) {
    const auto [mantissa, scale] = split(index);
    const int digits = digit_count(mantissa);
    float fast = 0.0f;
    return decimal_magnitude_fast(mantissa, digits, scale, fast) &&
           std::bit_cast<std::uint32_t>(fast) == decimal_magnitude_exact<TypeParam>(mantissa, digits, scale);
  });
  if (failure) {
    const auto [mantissa, scale] = split(*failure);
    const int digits = digit_count(mantissa);
    float fast = 0.0f;
    const bool taken = decimal_magnitude_fast(mantissa, digits, scale, fast);
    ADD_FAILURE() << mantissa << "E" << scale << ": fast path " << (taken ? "gives " : "declines ") << std::hex
                  << std::bit_cast<std::uint32_t>(fast) << ", exact path "
                  << decimal_magnitude_exact<TypeParam>(mantissa, digits, scale);
  }
}

// Just outside the domain the fast path must decline, or the sweep above would not cover it.
TEST(FieldReaderFastPathDomain, DeclinesJustOutsideItsBounds) {
  float ignored = 0.0f;
  EXPECT_FALSE(decimal_magnitude_fast(power_of_ten(field_fast_digits), field_fast_digits + 1, 0, ignored));
  EXPECT_FALSE(decimal_magnitude_fast(1, 1, field_fast_scale + 1, ignored));
  EXPECT_FALSE(decimal_magnitude_fast(1, 1, -field_fast_scale - 1, ignored));
}

}  // namespace
}  // namespace degcalc::numbers
