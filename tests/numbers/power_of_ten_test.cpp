// The power-of-ten table, re-derived entry by entry from exact integer arithmetic.
#include "numbers/power_of_ten.hpp"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <random>

#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

// The nearest 64-bit significand of numerator / denominator (both positive), ties to even,
// with its biased exponent; all in exact integers.
Extended nearest_extended(const mpz_t numerator, const mpz_t denominator) {
  mpz_t scaled_numerator, scaled_denominator, quotient, remainder, twice;
  mpz_inits(scaled_numerator, scaled_denominator, quotient, remainder, twice, nullptr);
  // Choose shift so that 2^63 <= numerator * 2^shift / denominator < 2^64.
  long shift = 63 - (static_cast<long>(mpz_sizeinbase(numerator, 2)) -
                     static_cast<long>(mpz_sizeinbase(denominator, 2)));
  // The first shift makes the scaled numerator 63 bits longer than the scaled denominator, so
  // their ratio lies between 2^62 and 2^64 and one correction is enough. For 1 / 10 the shift
  // starts at 63 - (1 - 4) = 66, where the quotient has 63 bits, and 67 gives 64.
  for (;;) {
    mpz_set(scaled_numerator, numerator);
    mpz_set(scaled_denominator, denominator);
    if (shift >= 0) mpz_mul_2exp(scaled_numerator, scaled_numerator, shift);
    else mpz_mul_2exp(scaled_denominator, scaled_denominator, -shift);
    mpz_fdiv_qr(quotient, remainder, scaled_numerator, scaled_denominator);
    const std::size_t bits = mpz_sizeinbase(quotient, 2);
    if (bits == 64) break;
    shift += bits < 64 ? 1 : -1;
  }
  mpz_mul_2exp(twice, remainder, 1);
  // Doubling the remainder tells which side of one half the dropped fraction lies on without
  // leaving the integers. For 2^67 / 10 the remainder is 8, and 16 > 10 rounds the quotient up.
  const int against_half = mpz_cmp(twice, scaled_denominator);
  if (against_half > 0 || (against_half == 0 && mpz_odd_p(quotient))) mpz_add_ui(quotient, quotient, 1);
  // The quotient is scaled up by 2^shift and its top bit weighs 2^63, so the leading bit of the
  // true value is worth 2^(63 - shift).
  long exponent = 63 - shift;
  if (mpz_sizeinbase(quotient, 2) == 65) {  // rounding carried out of the significand
    // Only 2^64 - 1 rounded up gets here, so halving 2^64 drops no set bit and leaves 2^63.
    mpz_fdiv_q_2exp(quotient, quotient, 1);
    ++exponent;
  }
  Extended result;
  result.significand = (static_cast<std::uint64_t>(mpz_getlimbn(quotient, 0)));
  result.sign_exponent = static_cast<std::uint16_t>(exponent + 16383);
  mpz_clears(scaled_numerator, scaled_denominator, quotient, remainder, twice, nullptr);
  return result;
}

// A negative exponent goes in as the fraction 1 / 10^n, still exact, so nearest_extended does the
// only rounding.
Extended exact_power_of_ten(int exponent) {
  mpz_t power, one;
  mpz_inits(power, one, nullptr);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
  mpz_set_ui(one, 1);
  const Extended result = exponent < 0 ? nearest_extended(one, power) : nearest_extended(power, one);
  mpz_clears(power, one, nullptr);
  return result;
}

TEST(PowerOfTenTable, EveryEntryIsTheExactPowerRoundedToNearest) {
  static_assert(sizeof(mp_limb_t) == 8, "the derivation reads the significand from one limb");
  for (std::size_t index = 0; index < power_of_ten_entries; ++index) {
    const int exponent = power_of_ten_exponent(index);
    const Extended expected = exact_power_of_ten(exponent);
    EXPECT_EQ(power_of_ten_table[index].significand, expected.significand) << "10^" << exponent;
    EXPECT_EQ(power_of_ten_table[index].sign_exponent, expected.sign_exponent) << "10^" << exponent;
  }
}

TEST(PowerOfTenTable, EntriesStandForTheThreeOctalGroups) {
  // Seven units, seven multiples of 8 and five of 64: the non-zero octal digits of an exponent up
  // to 320 + 56 + 7 = 383. The negative half must keep the same order.
  const int positive[19] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 40, 48, 56, 64, 128, 192, 256, 320};
  for (std::size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(power_of_ten_exponent(i), positive[i]);
    EXPECT_EQ(power_of_ten_exponent(power_of_ten_negative + i), -positive[i]);
  }
  EXPECT_EQ(power_of_ten_reach, 5 * 64 + 7 * 8 + 7);
}

TEST(PowerOfTenTable, OneTenthRoundsUp) {
  // 2^67 / 10 is 0xCCCCCCCCCCCCCCCC with remainder 8, which rounds up to a final D. The exponent
  // is 63 - 67 = -4, and 16383 - 4 = 0x3FFB.
  EXPECT_EQ(power_of_ten_table[power_of_ten_negative].significand, 0xCCCCCCCCCCCCCCCDu);
  EXPECT_EQ(power_of_ten_table[power_of_ten_negative].sign_exponent, 0x3FFB);
}

// x * 10^n by MPFR at 64 bits: the exact power rounded to 64 bits for each non-zero octal digit,
// each product rounded, group 0 first. The powers come from MPFR, not from the table.
Extended reference_scale(Extended x, int n) {
  mpfr_t value, factor;
  mpfr_inits2(64, value, factor, nullptr);
  mpfr_set_ui_2exp(value, 0, 0, MPFR_RNDN);
  // The significand goes in as an integer, hence the extra 63 taken off the exponent. The sign bit
  // is masked away, so x must be positive.
  mpfr_set_uj_2exp(value, x.significand, (x.sign_exponent & 0x7FFF) - 16383 - 63, MPFR_RNDN);
  unsigned magnitude = static_cast<unsigned>(n < 0 ? -n : n);
  // Takes the octal digits from the lowest up: n = 83 is 0123 in octal and multiplies by 10^3,
  // 10^16 and 10^64, rounding after each.
  for (int weight = 1; magnitude != 0; magnitude >>= 3, weight *= 8) {
    const unsigned digit = magnitude & 7;
    if (digit == 0) continue;
    mpfr_set_ui(factor, 10, MPFR_RNDN);
    mpfr_t exact;
    mpfr_init2(exact, 2000);
    mpfr_ui_pow_ui(exact, 10, digit * weight, MPFR_RNDN);  // exact at this precision
    if (n < 0) mpfr_ui_div(factor, 1, exact, MPFR_RNDN);
    else mpfr_set(factor, exact, MPFR_RNDN);
    mpfr_clear(exact);
    mpfr_mul(value, value, factor, MPFR_RNDN);
  }
  mpz_t significand;
  mpz_init(significand);
  // At 64 bits a non-zero value comes back with bit 63 of the significand set, so adding 63 gives
  // the leading bit's exponent: 1.0 is 2^63 * 2^-63.
  const long exponent = mpfr_get_z_2exp(significand, value);  // value = significand * 2^exponent
  Extended result;
  result.significand = mpz_get_ui(significand);
  result.sign_exponent = static_cast<std::uint16_t>(exponent + 63 + 16383);
  mpz_clear(significand);
  mpfr_clears(value, factor, nullptr);
  return result;
}

template <typename U>
class PowerOfTenScaling : public ::testing::Test {};
TYPED_TEST_SUITE(PowerOfTenScaling, UnitsUnderTest, UnitName);

TYPED_TEST(PowerOfTenScaling, EveryReachableExponentRoundsEachProductLikeMpfr) {
  std::mt19937_64 random(0x10F10);
  [[maybe_unused]] typename TypeParam::Environment environment;
  for (int trial = 0; trial < 40; ++trial) {
    // Setting the top bit makes x a normal number. Its exponent stays within 0 to 119, so even
    // 10^383 or 10^-383 cannot bring a product near overflow or the denormals, which
    // reference_scale does not handle.
    const Extended x{random() | 0x8000000000000000u, static_cast<std::uint16_t>(16383 + random() % 120)};
    for (int n = -power_of_ten_reach; n <= power_of_ten_reach; ++n) {
      const Extended scaled =
          TypeParam::bits(scale_by_power_of_ten<TypeParam>(TypeParam::from_bits(x), n));
      const Extended expected = reference_scale(x, n);
      ASSERT_EQ(scaled.significand, expected.significand) << std::hex << x.significand << " * 10^" << std::dec << n;
      ASSERT_EQ(scaled.sign_exponent, expected.sign_exponent) << std::hex << x.significand << " * 10^" << std::dec << n;
    }
  }
}

}  // namespace
}  // namespace degcalc::numbers
