// The two ends of a coordinate's value: decimal digits to the nearest extended value (against
// MPFR at 64 bits), and an extended value to a fixed number of places (against GMP rationals).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <random>
#include <string>

#include "exact_reference.hpp"
#include "geo/decimal_extended.hpp"
#include "geo/decimal_places.hpp"

namespace degcalc::geo {
namespace {

using numbers::Extended;

// MPFR's nearest 64-bit value of a decimal, as an extended bit image (normal values only).
Extended mpfr_nearest(const std::string& decimal) {
  mpfr_t x;
  mpfr_init2(x, 64);
  mpfr_set_str(x, decimal.c_str(), 10, MPFR_RNDN);
  Extended image;
  if (!mpfr_zero_p(x)) {
    mpz_t significand;
    mpz_init(significand);
    const mpfr_exp_t exponent = mpfr_get_z_2exp(significand, x);  // x = significand * 2^exponent
    image.significand = mpz_get_ui(significand);
    image.sign_exponent = static_cast<std::uint16_t>(exponent + 63 + numbers::extended_bias);
    mpz_clear(significand);
  }
  mpfr_clear(x);
  return image;
}

Extended read_decimal(const std::string& decimal) {
  const std::size_t point = decimal.find('.');
  const std::string integer = decimal.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : decimal.substr(point + 1);
  return decimal_to_extended(std::stoull(integer.empty() ? "0" : integer), fraction);
}

std::string hex(Extended x) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.sign_exponent, static_cast<unsigned long long>(x.significand));
  return text;
}

TEST(DecimalToExtended, RandomDecimalsAreRoundedAsMpfrRoundsThem) {
  std::mt19937_64 random(20261225);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t integer = random() % (i % 3 == 0 ? 60 : integer_part_limit);
    const std::size_t decimals = random() % (most_fraction_digits + 1);
    std::string decimal = std::to_string(integer) + ".";
    for (std::size_t d = 0; d < decimals; ++d) decimal += static_cast<char>('0' + random() % 10);
    const Extended mine = read_decimal(decimal), expected = mpfr_nearest(decimal);
    ASSERT_EQ(hex(mine), hex(expected)) << decimal;
  }
}

// Midpoints between neighbouring extended values, written out exactly, must round to the even
// neighbour; one more digit 1 after them must round up.
TEST(DecimalToExtended, ExactMidpointsGoToEvenAndTheSmallestExcessRoundsUp) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // odd * 2^-36 with a 65-bit odd integer lies between 2^28 and 2^29, where neighbours
    // are 2^-35 apart: it is a midpoint, and written exactly it has 36 decimals.
    mpz_t scaled;
    mpz_init_set_ui(scaled, 1);
    mpz_mul_2exp(scaled, scaled, 64);
    mpz_add_ui(scaled, scaled, ((random() >> 1) << 1) | 1);
    mpz_t five;
    mpz_init(five);
    mpz_ui_pow_ui(five, 5, 36);
    mpz_mul(scaled, scaled, five);  // odd * 5^36 = odd * 10^36 / 2^36
    char* raw = mpz_get_str(nullptr, 10, scaled);
    std::string digits = raw;
    std::free(raw);
    mpz_clears(five, scaled, nullptr);
    const std::string decimal = digits.substr(0, digits.size() - 36) + "." + digits.substr(digits.size() - 36);
    ASSERT_EQ(hex(read_decimal(decimal)), hex(mpfr_nearest(decimal))) << decimal;
    const std::string above = decimal + "00001";
    ASSERT_EQ(hex(read_decimal(above)), hex(mpfr_nearest(above))) << above;
  }
}

TEST(DecimalToExtended, ZeroAndTrailingZeros) {
  EXPECT_EQ(hex(read_decimal("0")), hex(Extended{}));
  EXPECT_EQ(hex(read_decimal("0.0000000000000000000000000000000000000000")), hex(Extended{}));
  EXPECT_EQ(hex(read_decimal("46.30000000000000000000000000000000000000")), hex(mpfr_nearest("46.3")));
}

// An extended value with a magnitude below 10^9 from random bits.
Extended random_extended(std::mt19937_64& random) {
  const int exponent = static_cast<int>(random() % 99) - 70;  // 2^-70 up to below 2^29
  const std::uint16_t sign = random() & 1 ? numbers::extended_sign_bit : 0;
  return {random() | numbers::extended_integer_bit, static_cast<std::uint16_t>(sign | (exponent + numbers::extended_bias))};
}

TEST(DecimalPlaces, RandomValuesAtEveryPlacesAreRoundedOnceFromTheExactValue) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 100000; ++i) {
    const Extended value = random_extended(random);
    reference::Rational exact;
    reference::set_extended(exact, value);
    for (int places = fewest_places; places <= most_places; ++places) {
      char out[longest_decimal_text];
      const std::string mine(out, write_decimal(value, places, out));
      ASSERT_EQ(mine, reference::rounded_text(exact, places)) << hex(value) << " at " << places;
    }
  }
}

struct Tie {
  const char* value;  // exactly representable
  int places;
  const char* text;
};

// Binary values that lie exactly on a tie: to even, and zero without a minus sign.
const Tie ties[] = {
    {"0.5", 0, "0"},       {"1.5", 0, "2"},         {"2.5", 0, "2"},          {"0.125", 2, "0.12"},
    {"0.375", 2, "0.38"},  {"0.0078125", 6, "0.007812"}, {"0.0234375", 6, "0.023438"},
    {"359.5", 0, "360"},   {"0.25", 1, "0.2"},      {"0.0000000000000005", 15, "0.000000000000000"},
};

TEST(DecimalPlaces, ExactTiesGoToEven) {
  for (const Tie& tie : ties) {
    for (const bool negative : {false, true}) {
      Extended value = read_decimal(tie.value);
      if (negative) value.sign_exponent |= numbers::extended_sign_bit;
      char out[longest_decimal_text];
      const std::string expected = std::string(negative && std::string(tie.text).find_first_not_of("0.") != std::string::npos ? "-" : "") + tie.text;
      EXPECT_EQ(std::string(out, write_decimal(value, tie.places, out)), expected) << tie.value;
    }
  }
}

}  // namespace
}  // namespace degcalc::geo
