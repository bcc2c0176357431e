// Every whole number a component may have (below 10^9), and the edges of 64 bits, through the
// shift of whole numbers against the general way's division: the same bits. With one fraction
// digit the general way must still be taken, so those are checked beside them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "geo/decimal_extended.hpp"
#include "parallel_sweep.hpp"

namespace degcalc::geo {
namespace {

bool same(numbers::Extended a, numbers::Extended b) {
  return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}

// n as a whole number (with and without trailing zeros) and as n / 10 with one fraction digit.
bool agrees(std::uint64_t n) {
  if (n == 0) return same(decimal_to_extended(0, ""), numbers::Extended{});
  const char digit[2] = {static_cast<char>('0' + n % 10), 0};
  return same(decimal_to_extended(n, ""), short_decimal(n, 1)) &&
         same(decimal_to_extended(n, "000"), short_decimal(n, 1)) &&
         same(decimal_to_extended(n / 10, digit), short_decimal(n, 10));
}

TEST(WholeToExtended, EveryComponentIntegerGivesTheDivisionsBits) {
  const auto failure = numbers::sweep::first_failure(integer_part_limit, agrees);
  EXPECT_FALSE(failure.has_value()) << "first disagreement at " << *failure;
}

TEST(WholeToExtended, TheEdgesOfSixtyFourBitsGiveTheDivisionsBits) {
  for (int bits = 1; bits <= 64; ++bits) {
    const std::uint64_t top = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    for (const std::uint64_t n : {top, top >> 1 | 1, (top >> 1) + 1, top - 1})
      EXPECT_TRUE(n == 0 || same(whole_to_extended(n), short_decimal(n, 1))) << n;
  }
}

}  // namespace
}  // namespace degcalc::geo
