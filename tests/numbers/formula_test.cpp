// The formula: worked examples in both units, both units agreeing on seeded triples, and the
// five roundings recomputed with MPFR.
#include "numbers/formula.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "extended_samples.hpp"
#include "mpfr_oracle.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"
#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

using samples::Random;

// Checks degrees + minutes / 60 + seconds / 3600 against fixed results in each unit, hardware
// against software, and software against a step-by-step MPFR evaluation. The seeded tests draw
// their triples from answer, in the order degrees, minutes, seconds, and stop after five
// mismatches. Values are compared as bit images, which tells -0 from +0 and shows a difference in
// the last place. The tests that need the hardware unit are compiled only under DEGCALC_HARD_UNIT.
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
float single(std::uint32_t image) { return std::bit_cast<float>(image); }

std::string describe(float d, float m, float s) {
  char text[80];
  std::snprintf(text, sizeof text, "(%08" PRIX32 ", %08" PRIX32 ", %08" PRIX32 ")", bits(d), bits(m), bits(s));
  return text;
}

// ResultsAndErrors compares these texts rather than the structs, so the value's sign of zero and
// the error number both take part in the check.
std::string describe(const FormulaResult& r) {
  char text[40];
  std::snprintf(text, sizeof text, "%08" PRIX32 " error %u", bits(r.value), r.error);
  return text;
}

template <typename U>
class FormulaExamples : public ::testing::Test {};
TYPED_TEST_SUITE(FormulaExamples, UnitsUnderTest, UnitName);

TYPED_TEST(FormulaExamples, ResultsAndErrors) {
  // The step above this value is 2^104, so a sum overflows from 2^103 (about 1.014E31) beyond it.
  // 6E32 / 60 adds 1E31 and still rounds down to it; 6.2E32 / 60 adds about 1.033E31 and
  // overflows.
  constexpr float largest = std::numeric_limits<float>::max();  // 3.4028235E38
  const struct {
    float degrees, minutes, seconds;
    std::uint32_t result;
    unsigned error;
  } cases[] = {
      {90, 3, 16, 0x42B41BE0, 0},  // 90.054443359375; Single steps would give 90.05445098876953
      {10, 20, 30, 0x41257777, 0},
      {45, 30, 30, 0x42360889, 0},
      {largest, 6E32f, 0, 0x7F7FFFFF, 0},  // the sum stays below the overflow midpoint
      {largest, 6.2E32f, 0, 0, 6},         // and here passes it
      {largest, 0, 3.4E38f, 0, 6},
      {-largest, -6E32f, -0.0f, 0xFF7FFFFF, 0},
      {-largest, -6.2E32f, 0, 0, 6},
      {-largest, 0, -3.4E38f, 0, 6},
      {single(0x00000001), 0, 0, 0x00000001, 0},  // 1E-45, the smallest subnormal
      {0, single(0x00000001), 0, 0x00000000, 0},  // 2^-149 / 60 underflows silently
      {0, 0, 0, 0x00000000, 0},
      {-0.0f, -0.0f, -0.0f, 0x80000000, 0},
      {-0.0f, 0, -0.0f, 0x00000000, 0},
      {0, 60, 3600, 0x40000000, 0},
      {-30, 30, 0, 0xC1EC0000, 0},  // -29.5
  };
  for (const auto& c : cases) {
    // Where an error is expected the result column is 0, so the formula must also return +0 there,
    // not a partial sum.
    const FormulaResult r = formula<TypeParam>(c.degrees, c.minutes, c.seconds);
    EXPECT_EQ(describe(r), describe(FormulaResult{single(c.result), c.error}))
        << describe(c.degrees, c.minutes, c.seconds);
  }
}

// Singles for the three answers: small whole and decimal values, any finite pattern,
// subnormals, the largest values, and sums that land on the store's overflow midpoint.
float answer(Random& r, int field) {
  const float sign = r.one_in(4) ? -1.0f : 1.0f;
  // Values 6 and 7 both reach the default, which therefore gets a quarter of the draws; each
  // numbered case gets an eighth.
  switch (r.below(8)) {
    case 0: return sign * static_cast<float>(r.below(400));
    case 1: return sign * static_cast<float>(r.below(100000)) / 1000.0f;
    case 2: {
      const auto image = static_cast<std::uint32_t>(r.next());
      // An exponent field of all ones would be an infinity or NaN. Clearing the field keeps sign
      // and fraction and leaves a subnormal or zero: 0x7FC00000 becomes 0x00400000.
      return (image & 0x7F800000) == 0x7F800000 ? single(image & 0x807FFFFF) : single(image);
    }
    // Draws a sign of its own instead of using the shared one. The range starts at 0, so a zero of
    // either sign can come up too.
    case 3: return single((r.one_in(4) ? 0x80000000 : 0) | static_cast<std::uint32_t>(r.below(0x00800000)));
    case 4: return single((sign < 0 ? 0x80000000 : 0) | (0x7F7FFFFF - static_cast<std::uint32_t>(r.below(64))));
    case 5: {
      // Near 2^103 after the division (60 for minutes, 3600 for seconds): the distance
      // between the largest Single and the overflow midpoint.
      const float scale = field == 1 ? 60.0f : field == 2 ? 3600.0f : 1.0f;
      // The last factor runs from 0.9 to just under 1.1, so the quotient falls on both sides of
      // 2^103. Added to a degrees value from the case above, it can tip the sum over the midpoint
      // or leave it just short.
      const float near = std::ldexp(1.0f, 103) * scale * (0.9f + static_cast<float>(r.below(2000)) / 10000.0f);
      // Moves the pattern by -8 to +7 units in the last place, to reach neighbours that the coarse
      // factor steps over.
      return sign * single(bits(near) + static_cast<std::uint32_t>(r.below(16)) - 8);
    }
    default: {
      // The divisor is 2^23, so the fraction is exact and 1 + fraction still fits the 24 bits of a
      // Single. The scaling that follows gives exponents from -30 to 29.
      const float fraction = static_cast<float>(r.below(1u << 23)) / 8388608.0f;
      return sign * std::ldexp(1.0f + fraction, static_cast<int>(r.below(60)) - 30);
    }
  }
}

#if DEGCALC_HARD_UNIT
TEST(FormulaUnitsAgree, OnSeededTriples) {
  Random r(21);
  int failures = 0;
  int errors = 0;
  for (int i = 0; i < 1'000'000 && failures < 5; ++i) {
    const float d = answer(r, 0), m = answer(r, 1), s = answer(r, 2);
    const FormulaResult hard = formula<HardUnit>(d, m, s);
    const FormulaResult soft = formula<SoftUnit>(d, m, s);
    errors += hard.error != 0;
    if (bits(hard.value) != bits(soft.value) || hard.error != soft.error) {
      ++failures;
      ADD_FAILURE() << describe(d, m, s) << ": hardware " << describe(hard) << ", software " << describe(soft);
    }
  }
  // Without this floor of one percent, a change to answer could stop producing overflows and the
  // two units would still agree.
  EXPECT_GT(errors, 10'000) << "the overflow boundary is reached often enough";
}
#endif

#if DEGCALC_HARD_UNIT
// The hardware formula reads its error flags once, at its end: flags that an earlier
// operation left up must not count as its own.
TEST(FormulaOnHardware, IgnoresErrorFlagsLeftByEarlierOperations) {
  // Unary plus turns each lambda into a plain function pointer. The three pairs then have one
  // type, which the braced list needs; separate closure types would not deduce.
  for (const auto& [name, leave_flags] : {
           std::pair{"division by zero", +[] { Flags f = 0; HardUnit::div(1.0L, 0.0L, f); }},
           std::pair{"overflow", +[] { Flags f = 0; HardUnit::to_single(1E39L, f); }},
           std::pair{"invalid", +[] { Flags f = 0; HardUnit::sub(__builtin_infl(), __builtin_infl(), f); }}}) {
    leave_flags();
    // 30 / 60 and 45.5 are exact, so an error reported here can only come from flags raised before
    // the call.
    const FormulaResult r = formula<HardUnit>(45, 30, 0);
    EXPECT_EQ(describe(r), describe(FormulaResult{45.5f, 0})) << "after " << name;
  }
}
#endif

// The five roundings in MPFR: four to extended, one to Single, each with its own flags.
FormulaResult mpfr_formula(float degrees, float minutes, float seconds) {
  // 24 bits hold any Single, and 60 and 3600 as well, so these loads are exact and the only
  // roundings are the five evaluated below.
  oracle::Number d(24), m(24), s(24), sixty(24), thirty_six_hundred(24);
  mpfr_set_flt(d.get(), degrees, MPFR_RNDN);
  mpfr_set_flt(m.get(), minutes, MPFR_RNDN);
  mpfr_set_flt(s.get(), seconds, MPFR_RNDN);
  mpfr_set_ui(sixty.get(), 60, MPFR_RNDN);
  mpfr_set_ui(thirty_six_hundred.get(), 3600, MPFR_RNDN);
  // Each precision must match the target given to evaluate: 64 bits for the extended steps, 24 for
  // the stored Single.
  oracle::Result t1(64), t2(64), t3(64), t4(64), stored(24);
  oracle::evaluate(t1, oracle::extended, [&](mpfr_ptr o, mpfr_rnd_t rn) { return mpfr_div(o, m.get(), sixty.get(), rn); });
  oracle::evaluate(t2, oracle::extended, [&](mpfr_ptr o, mpfr_rnd_t rn) { return mpfr_add(o, t1.value.get(), d.get(), rn); });
  oracle::evaluate(t3, oracle::extended,
                   [&](mpfr_ptr o, mpfr_rnd_t rn) { return mpfr_div(o, s.get(), thirty_six_hundred.get(), rn); });
  oracle::evaluate(t4, oracle::extended, [&](mpfr_ptr o, mpfr_rnd_t rn) { return mpfr_add(o, t2.value.get(), t3.value.get(), rn); });
  // Rounds the already rounded 64-bit sum a second time, as the store does. Rounding the exact sum
  // straight to 24 bits could give a different last bit.
  oracle::evaluate(stored, oracle::binary32, [&](mpfr_ptr o, mpfr_rnd_t rn) { return mpfr_set(o, t4.value.get(), rn); });
  // The steps are checked in the order they were computed, so the earliest one with an error
  // decides the number returned.
  for (const oracle::Result* step : {&t1, &t2, &t3, &t4, &stored}) {
    if (unsigned error = error_for(step->flags)) return {0.0f, error};
  }
  return {mpfr_get_flt(stored.value.get(), MPFR_RNDN), 0};
}

TEST(FormulaAgreesWithMpfr, OnSeededTriples) {
  Random r(22);
  int failures = 0;
  for (int i = 0; i < 200'000 && failures < 5; ++i) {
    const float d = answer(r, 0), m = answer(r, 1), s = answer(r, 2);
    const FormulaResult want = mpfr_formula(d, m, s);
    // Only the software unit is held against MPFR; the hardware unit is tied to it through
    // FormulaUnitsAgree.
    const FormulaResult got = formula<SoftUnit>(d, m, s);
    if (bits(got.value) != bits(want.value) || got.error != want.error) {
      ++failures;
      ADD_FAILURE() << describe(d, m, s) << ": software " << describe(got) << ", MPFR " << describe(want);
    }
  }
}

}  // namespace
}  // namespace degcalc::numbers
