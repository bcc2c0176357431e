// The number text's fast path against its exact path on every finite, non-zero Single
// magnitude: where the fast path takes one, its seven digits are the exact path's in each
// unit; where it declines, the exact path alone decides. Also counts how many it takes, so a
// fast path that declines everything cannot pass as a proof.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "numbers/fast_paths.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/number_text.hpp"
#include "numbers/soft_unit.hpp"
#include "parallel_sweep.hpp"
#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

constexpr std::uint64_t finite_magnitudes = 0x7F800000;  // 1 .. 0x7F7FFFFF, index 0 unused

template <typename U>
class NumberTextFastPath : public ::testing::Test {};
TYPED_TEST_SUITE(NumberTextFastPath, UnitsUnderTest, UnitName);

TYPED_TEST(NumberTextFastPath, GivesTheExactPathsDigitsOnEveryMagnitudeItTakes) {
  std::atomic<std::uint64_t> taken{0};
  const auto failure = sweep::first_failure(finite_magnitudes, [&](std::uint64_t index) {
    const auto bits = static_cast<std::uint32_t>(index);
    DigitString fast;
    if (bits == 0 || !seven_digits_fast(bits, fast)) return true;
    taken.fetch_add(1, std::memory_order_relaxed);
    return fast == seven_digits(sixteen_digits<TypeParam>(bits));
  });
  if (failure) {
    const auto bits = static_cast<std::uint32_t>(*failure);
    DigitString fast;
    seven_digits_fast(bits, fast);
    const DigitString exact = seven_digits(sixteen_digits<TypeParam>(bits));
    ADD_FAILURE() << std::hex << bits << std::dec << ": fast path " << fast.digits << "E" << fast.q << " ("
                  << fast.count << " digits), exact path " << exact.digits << "E" << exact.q << " (" << exact.count
                  << " digits)";
  }
  // Every binade of the domain holds 2^23 magnitudes; nearly all of them are taken.
  const std::uint64_t domain =
      std::uint64_t{number_text_fast_highest_binade - number_text_fast_lowest_binade + 1} << 23;
  EXPECT_GT(taken.load(), domain - domain / 10000);
}

}  // namespace
}  // namespace degcalc::numbers
