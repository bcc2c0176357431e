// The software extended unit against MPFR on seeded operands, and against tables of the x87's
// rules for boundaries, NaNs, invalid encodings and flags.
#include "numbers/soft_unit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "extended_samples.hpp"
#include "mpfr_oracle.hpp"
#include "numbers/hard_unit.hpp"
#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

using samples::hex;
using samples::Random;
using S = SoftUnit;

// Takes the sign and exponent first, the way the encodings are read, while Extended itself holds
// the significand first.
constexpr Extended X(std::uint16_t sign_exponent, std::uint64_t significand) {
  return {significand, sign_exponent};
}

// One-letter masks for the tables below; a case that raises several flags joins them with |, and 0
// means that no flag may be raised.
constexpr Flags I = flag_invalid, D = flag_denormal, Z = flag_divide_by_zero, O = flag_overflow,
                U = flag_underflow, P = flag_inexact;

// The exponent bias is 0x3FFF, and the leading one is stored explicitly as bit 63 of the
// significand, so 1.0 has just that bit set.
constexpr Extended one = X(0x3FFF, 0x8000000000000000);
// This is 2^16384 - 2^16320: one unit in its last place is 2^16320, which the overflow cases rely
// on.
constexpr Extended max_finite = X(0x7FFE, 0xFFFFFFFFFFFFFFFF);
constexpr Extended min_normal = X(0x0001, 0x8000000000000000);
// Exponent field 0 has the same scale as field 1, so one unit here is 2^-16382 * 2^-63 = 2^-16445.
// Results in the denormal range are counted in these units below.
constexpr Extended min_denormal = X(0x0000, 0x0000000000000001);
// Bit 63 must be set in an infinity too; with it clear the same exponent gives an invalid
// encoding, tested below as pseudo-infinity.
constexpr Extended infinity = X(0x7FFF, 0x8000000000000000);
// The negative quiet NaN that an invalid operation returns when no NaN operand is there to pass
// on.
constexpr Extended indefinite = X(0xFFFF, 0xC000000000000000);

// Tables compare flags through this text, so a mismatch prints both sides in hexadecimal.
std::string flag_text(Flags f) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", f);
  return text;
}

// ---------------------------------------------------------------------------------------
// Seeded operands against MPFR.

constexpr int pairs_per_operation = 300'000;

Extended finite_or_infinite(Random& r) {
  if (r.one_in(24)) return X(samples::with_sign(r, 0x7FFF), 0x8000000000000000);
  return samples::finite(r);
}

// A partner for the first operand that MPFR can take too: no NaNs, no invalid encodings.
Extended numeric_partner(Random& r, Extended a) {
  const Extended b = samples::partner(r, a, finite_or_infinite);
  // With the top exponent only the infinity pattern counts as a number. With exponent 0 any
  // significand does: zero, denormal or pseudo-denormal. In between bit 63 must be set, so
  // X(0x3FFF, 5) is turned down and replaced by a fresh draw that has no tie to the first operand.
  const bool is_number = (b.sign_exponent & 0x7FFF) == 0x7FFF ? b.significand == 0x8000000000000000
                                                               : (b.sign_exponent & 0x7FFF) == 0 || (b.significand >> 63);
  return is_number ? b : finite_or_infinite(r);
}

using MpfrOp = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
using SoftOp = Extended (*)(Extended, Extended, Flags&);

// Draws operand pairs from a seeded generator, computes each result both ways and compares the
// encoding and the flags. The MPFR function and the software one must take their operands in the
// same order, which matters for subtraction and division.
void agree_with_mpfr(const char* name, std::uint64_t seed, MpfrOp mpfr_op, SoftOp soft_op) {
  Random r(seed);
  oracle::Number a_value, b_value;
  int failures = 0;
  // Five failures end the loop, so that a broken operation does not fill the log with one message
  // for each pair.
  for (int i = 0; i < pairs_per_operation && failures < 5; ++i) {
    const Extended a = finite_or_infinite(r);
    const Extended b = numeric_partner(r, a);
    oracle::set(a_value, a);
    oracle::set(b_value, b);
    oracle::Result expected(64);
    // The callback uses the rounding mode it is handed instead of choosing one, since
    // oracle::evaluate controls how the result is rounded to the target.
    oracle::evaluate(expected, oracle::extended, [&](mpfr_ptr out, mpfr_rnd_t rounding) {
      return mpfr_op(out, a_value.get(), b_value.get(), rounding);
    });
    Flags flags = 0;
    const Extended got = soft_op(a, b, flags);
    const Extended want = oracle::image(expected.value);
    // The denormal flag reports an operand's encoding, which an MPFR number does not carry, so it
    // is masked out here. The tables below check it instead.
    if (got != want || (flags & ~flag_denormal) != expected.flags) {
      ++failures;
      ADD_FAILURE() << name << "(" << hex(a) << ", " << hex(b) << "): software " << hex(got)
                    << " flags " << flag_text(flags) << ", MPFR " << hex(want) << " flags "
                    << flag_text(expected.flags);
    }
  }
}

TEST(SoftwareUnitAgreesWithMpfr, Add) { agree_with_mpfr("add", 11, mpfr_add, S::add); }
TEST(SoftwareUnitAgreesWithMpfr, Subtract) { agree_with_mpfr("sub", 12, mpfr_sub, S::sub); }
TEST(SoftwareUnitAgreesWithMpfr, Multiply) { agree_with_mpfr("mul", 13, mpfr_mul, S::mul); }
TEST(SoftwareUnitAgreesWithMpfr, Divide) { agree_with_mpfr("div", 14, mpfr_div, S::div); }

// Extended values with exponents around a store format's range, so that the stores overflow,
// round, underflow into denormals and to zero.
Extended near_range(Random& r, int lowest, int span) {
  Extended x = samples::finite(r);
  // A value with bit 63 clear keeps its exponent: min_denormal moved to exponent 0x3FFF would
  // become X(0x3FFF, 1), an invalid encoding. Some draws that could be moved also stay as they
  // are, so values far outside the store's range are tried too. The sign survives the change.
  if (!r.one_in(8) && (x.significand >> 63))
    x.sign_exponent = static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | (0x3FFF + lowest + r.below(span)));
  return x;
}

// The store counterpart of agree_with_mpfr, with one operand. The format comes in as the oracle's
// target, and both callables give the stored bits as a 64-bit integer, so one loop serves binary32
// and binary64.
template <typename Store, typename Expect>
void store_agrees_with_mpfr(const char* name, std::uint64_t seed, const oracle::Target& target,
                            int lowest, int span, Store store, Expect expect) {
  Random r(seed);
  oracle::Number operand;
  int failures = 0;
  for (int i = 0; i < pairs_per_operation && failures < 5; ++i) {
    const Extended a = near_range(r, lowest, span);
    oracle::set(operand, a);
    oracle::Result expected(target.precision);
    oracle::evaluate(expected, target, [&](mpfr_ptr out, mpfr_rnd_t rounding) {
      // Copying the operand into the target's precision is the whole operation; the rounding of
      // this copy is what the store has to reproduce.
      return mpfr_set(out, operand.get(), rounding);
    });
    Flags flags = 0;
    const std::uint64_t got = store(a, flags);
    const std::uint64_t want = expect(expected.value);
    // All flags are compared here, with no mask: a store raises no denormal flag even for a
    // denormal operand, so one that appears is a failure.
    if (got != want || flags != expected.flags) {
      ++failures;
      ADD_FAILURE() << name << "(" << hex(a) << "): software " << std::hex << got << " flags "
                    << flag_text(flags) << ", MPFR " << want << " flags " << flag_text(expected.flags);
    }
  }
}

TEST(SoftwareUnitAgreesWithMpfr, StoreToDouble) {
  // Exponents from -1100 up to about 1100 reach past both ends of binary64, whose smallest
  // subnormal is 2^-1074 and whose largest exponent is 1023.
  store_agrees_with_mpfr(
      "to_double", 15, oracle::binary64, -1100, 2200, S::to_double,
      [](const oracle::Number& n) { return std::bit_cast<std::uint64_t>(mpfr_get_d(n.get(), MPFR_RNDN)); });
}

TEST(SoftwareUnitAgreesWithMpfr, StoreToSingle) {
  // Exponents from -160 up to about 140 enclose binary32's range in the same way, from 2^-149 to
  // just under 2^128. The lambdas widen the 32-bit pattern with zeros, so both sides compare as
  // 64-bit integers.
  store_agrees_with_mpfr(
      "to_single", 16, oracle::binary32, -160, 300,
      [](Extended a, Flags& f) -> std::uint64_t { return S::to_single(a, f); },
      [](const oracle::Number& n) -> std::uint64_t {
        return std::bit_cast<std::uint32_t>(mpfr_get_flt(n.get(), MPFR_RNDN));
      });
}

// Neither operand may be a NaN here, because mpfr_cmp returns 0 for one, which would read as
// equal. The unordered answer is left to the table test below.
TEST(SoftwareUnitAgreesWithMpfr, Compare) {
  Random r(17);
  oracle::Number a_value, b_value;
  for (int i = 0; i < pairs_per_operation; ++i) {
    const Extended a = finite_or_infinite(r);
    const Extended b = numeric_partner(r, a);
    oracle::set(a_value, a);
    oracle::set(b_value, b);
    const int want = mpfr_cmp(a_value.get(), b_value.get());
    Flags flags = 0;
    // mpfr_cmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before the
    // comparison.
    ASSERT_EQ(S::compare(a, b, flags), (want > 0) - (want < 0)) << hex(a) << " " << hex(b);
    ASSERT_EQ(flags & ~flag_denormal, 0u);
  }
}

// ---------------------------------------------------------------------------------------
// Tables: the boundaries worked out by hand, and the x87's rules that MPFR does not know.
// They run on the hardware unit too, where it exists, which checks the tables themselves.

template <typename U>
class UnitTables : public ::testing::Test {
  // GoogleTest builds a new fixture for each test, so the environment is set up before the body
  // runs and lasts until the body has ended.
  typename U::Environment environment_;
};
TYPED_TEST_SUITE(UnitTables, UnitsUnderTest, UnitName);

// The flags are the complete expected set: a flag raised beyond them fails the case just as a
// missing one does.
struct Case {
  const char* name;
  Extended a, b;
  Extended result;
  Flags flags;
};

// The order must match names in check_table, which uses the value as an index.
enum class Operation { add, sub, mul, div };

// Carries the operands into the unit's own type and the result back to an encoding, so that one
// table can serve each unit under test.
template <typename U>
Extended apply(Operation operation, Extended a, Extended b, Flags& flags) {
  const auto x = U::from_bits(a), y = U::from_bits(b);
  switch (operation) {
    case Operation::add: return U::bits(U::add(x, y, flags));
    case Operation::sub: return U::bits(U::sub(x, y, flags));
    case Operation::mul: return U::bits(U::mul(x, y, flags));
    case Operation::div: return U::bits(U::div(x, y, flags));
  }
  return {};
}

template <typename U>
void check_table(Operation operation, std::initializer_list<Case> cases) {
  static const char* const names[] = {"add", "sub", "mul", "div"};
  for (const Case& c : cases) {
    // Cleared for each case, so that a flag raised by one case cannot hide its absence in the
    // next.
    Flags flags = 0;
    const Extended got = apply<U>(operation, c.a, c.b, flags);
    const char* name = names[static_cast<int>(operation)];
    EXPECT_EQ(hex(got), hex(c.result)) << name << ": " << c.name;
    EXPECT_EQ(flag_text(flags), flag_text(c.flags)) << name << ": " << c.name;
  }
}

// Near 1 the last place is 2^-63, so half of it is 2^-64, with exponent 0x3FFF - 64 = 0x3FBF. At
// the top, half of 2^16320 has exponent 16319 + 16383 = 0x7FBE; max_finite has an odd significand,
// so that tie goes up and overflows. Among the denormals, 2^62 + 2^62 units make 2^63, which is
// min_normal, and 2^63 - 1 units are the largest denormal.
TYPED_TEST(UnitTables, AddTiesCarriesAndTheTopOfTheRange) {
  check_table<TypeParam>(Operation::add, {
      {"1 + 2^-64, a tie, stays even", one, X(0x3FBF, 0x8000000000000000), one, P},
      {"(1 + 2^-63) + 2^-64, a tie, goes up to even", X(0x3FFF, 0x8000000000000001),
       X(0x3FBF, 0x8000000000000000), X(0x3FFF, 0x8000000000000002), P},
      {"1 + just over 2^-64 rounds up", one, X(0x3FBF, 0x8000000000000001), X(0x3FFF, 0x8000000000000001), P},
      {"carry into the next binade", X(0x3FFF, 0xFFFFFFFFFFFFFFFF), X(0x3FBF, 0x8000000000000000),
       X(0x4000, 0x8000000000000000), P},
      {"1 + 2^-16000 only sets inexact", one, X(0x0180, 0x8000000000000000), one, P},
      {"x + (-x) is +0", X(0xC123, 0x9000000000000000), X(0x4123, 0x9000000000000000), X(0x0000, 0), 0},
      {"-0 + -0 is -0", X(0x8000, 0), X(0x8000, 0), X(0x8000, 0), 0},
      {"+0 + -0 is +0", X(0x0000, 0), X(0x8000, 0), X(0x0000, 0), 0},
      {"max + half an ulp overflows (the tie goes to the even 2^16384)", max_finite,
       X(0x7FBE, 0x8000000000000000), infinity, O | P},
      {"max + just under half an ulp stays", max_finite, X(0x7FBD, 0xFFFFFFFFFFFFFFFF), max_finite, P},
      {"max + max", max_finite, max_finite, infinity, O | P},
      {"denormals add exactly", X(0x0000, 0x4000000000000000), X(0x0000, 0x4000000000000000), min_normal, D},
      {"min normal - min denormal is the largest denormal", min_normal, X(0x8000, 1),
       X(0x0000, 0x7FFFFFFFFFFFFFFF), D},
      {"a pseudo-denormal comes back normalized", X(0x0000, 0x8000000000000005), X(0x0000, 0),
       X(0x0001, 0x8000000000000005), D},
  });
}

// Underflow is raised only for a result that is both tiny and inexact, and tiny is judged after
// rounding to 64 bits as if the exponent had no lower limit. An exact denormal therefore raises
// nothing.
TYPED_TEST(UnitTables, MultiplyAndDivideIntoTheDenormals) {
  const Extended half = X(0x3FFE, 0x8000000000000000);
  // The product of (1 + 2^-33) and (1 - 2^-33) is 1 - 2^-66, which 64 bits round to 1, so that
  // result is not tiny. 1 - 2^-64 fits in 64 bits and stays below min_normal, so it is tiny; as
  // 2^63 - 1/2 units it then ties to the even 2^63. Both cases return min_normal and differ only
  // in the underflow flag.
  check_table<TypeParam>(Operation::mul, {
      {"min normal * 1/2 is an exact denormal", min_normal, half, X(0x0000, 0x4000000000000000), 0},
      {"min denormal * 1/2, a tie, goes to +0", min_denormal, half, X(0x0000, 0), U | P | D},
      {"min denormal * 3/4 rounds up to min denormal", min_denormal, X(0x3FFE, 0xC000000000000000),
       min_denormal, U | P | D},
      {"-min denormal * min denormal is -0", X(0x8000, 1), min_denormal, X(0x8000, 0), U | P | D},
      {"(2^-16382 + 2^-16415) * (1 - 2^-33): tiny before rounding, not after",
       X(0x0001, 0x8000000040000000), X(0x3FFE, 0xFFFFFFFF80000000), min_normal, P},
      {"min normal * (1 - 2^-64): tiny after rounding too", min_normal, X(0x3FFE, 0xFFFFFFFFFFFFFFFF),
       min_normal, U | P},
      {"max * 2 overflows", max_finite, X(0x4000, 0x8000000000000000), infinity, O | P},
      {"0 * denormal", X(0x0000, 0), min_denormal, X(0x0000, 0), D},
  });
  // min_normal is 2^63 units. A third of it ends in two thirds of a unit and rounds up to a final
  // B, while 2^63 / 2^64 is half a unit, a tie that goes to zero. 1 / min_denormal is 2^16445,
  // beyond the largest finite value.
  check_table<TypeParam>(Operation::div, {
      {"min normal / 3", min_normal, X(0x4000, 0xC000000000000000), X(0x0000, 0x2AAAAAAAAAAAAAAB), U | P},
      {"min normal / 2^64 rounds to +0", min_normal, X(0x403F, 0x8000000000000000), X(0x0000, 0), U | P},
      {"1 / min denormal overflows", one, min_denormal, infinity, D | O | P},
      {"5 / 3", X(0x4001, 0xA000000000000000), X(0x4000, 0xC000000000000000), X(0x3FFF, 0xD555555555555555), P},
      {"3 / 5", X(0x4000, 0xC000000000000000), X(0x4001, 0xA000000000000000), X(0x3FFE, 0x999999999999999A), P},
  });
}

// What the x87 answers for NaNs, infinities, zeros and invalid encodings. A signalling NaN is
// quieted; of two NaNs a quiet one wins, then the larger significand, then the positive sign.
TYPED_TEST(UnitTables, NansInfinitiesAndInvalidEncodings) {
  // Bit 62 marks a quiet NaN. Quieting sets it and keeps the rest, so 0x8000000000000002 becomes
  // 0xC000000000000002.
  const Extended qnan = X(0x7FFF, 0xC000000000000001), negative_qnan = X(0xFFFF, 0xC000000000000001);
  const Extended qnan_larger = X(0x7FFF, 0xC000000000000005);
  // The larger one is negative, so the case with two signalling NaNs also shows that the sign
  // comes along with the chosen significand.
  const Extended snan = X(0x7FFF, 0x8000000000000002), snan_larger = X(0xFFFF, 0x8000000000000007);
  // All three have a non-zero exponent with bit 63 clear. They are invalid operands and not
  // numbers or NaNs, so the answer is the indefinite NaN.
  const Extended unnormal = X(0x3FFF, 5), pseudo_infinity = X(0x7FFF, 0), pseudo_nan = X(0x7FFF, 0x4000000000000000);
  const Extended zero = X(0x0000, 0), negative_zero = X(0x8000, 0);
  // The cases fix an order of checks: an invalid encoding comes before a NaN, and a NaN before the
  // denormal flag. An infinity does not hide a denormal operand, so inf + denormal still raises D.
  check_table<TypeParam>(Operation::add, {
      {"denormal + quiet NaN: no denormal flag", min_denormal, qnan, qnan, 0},
      {"denormal + signalling NaN", min_denormal, snan, X(0x7FFF, 0xC000000000000002), I},
      {"quiet + signalling: the quiet one", qnan, snan_larger, qnan, I},
      {"signalling + quiet: the quiet one", snan_larger, qnan, qnan, I},
      {"two quiet: the larger significand", qnan, qnan_larger, qnan_larger, 0},
      {"two signalling: the larger significand, quieted", snan, snan_larger, X(0xFFFF, 0xC000000000000007), I},
      {"equal significands: the positive one", negative_qnan, qnan, qnan, 0},
      {"equal significands, other order", qnan, negative_qnan, qnan, 0},
      {"1 + -NaN keeps the sign", one, negative_qnan, negative_qnan, 0},
      {"unnormal", unnormal, one, indefinite, I},
      {"unnormal beats a NaN", qnan, unnormal, indefinite, I},
      {"pseudo-infinity", pseudo_infinity, one, indefinite, I},
      {"pseudo-NaN", pseudo_nan, one, indefinite, I},
      {"inf + -inf", infinity, X(0xFFFF, 0x8000000000000000), indefinite, I},
      {"inf + denormal", infinity, min_denormal, infinity, D},
  });
  // A subtraction done by flipping the second sign and adding would fail the first two cases: the
  // NaN would come back positive in one, and both NaNs would be negative in the other. For zeros
  // the flip does hold, as -0 - 0 is -0 + -0.
  check_table<TypeParam>(Operation::sub, {
      {"1 - -NaN does not flip the NaN", one, negative_qnan, negative_qnan, 0},
      {"-NaN - NaN: the positive one", negative_qnan, qnan, qnan, 0},
      {"inf - inf", infinity, infinity, indefinite, I},
      {"-0 - 0 is -0", negative_zero, zero, negative_zero, 0},
      {"denormal - denormal is +0", min_denormal, min_denormal, zero, D},
  });
  check_table<TypeParam>(Operation::mul, {
      {"0 * inf", zero, infinity, indefinite, I},
      {"inf * denormal", infinity, min_denormal, infinity, D},
      {"quiet NaN * 0", qnan, zero, qnan, 0},
      {"-0 * 5", negative_zero, X(0x4001, 0xA000000000000000), negative_zero, 0},
  });
  // A zero divisor raises Z only for a finite non-zero dividend, and then without D even if the
  // dividend is denormal. Infinity over zero is an exact infinity, and a NaN passes through as in
  // the other operations. The signs of both operands count, so -1 / -0 is positive.
  check_table<TypeParam>(Operation::div, {
      {"0 / 0", zero, zero, indefinite, I},
      {"inf / inf", infinity, infinity, indefinite, I},
      {"1 / 0", one, zero, infinity, Z},
      {"-1 / -0", X(0xBFFF, 0x8000000000000000), negative_zero, infinity, Z},
      {"denormal / -0: division by zero only", min_denormal, negative_zero, X(0xFFFF, 0x8000000000000000), Z},
      {"inf / 0 raises nothing", infinity, zero, infinity, 0},
      {"0 / denormal", zero, min_denormal, zero, D},
      {"denormal / inf", min_denormal, infinity, zero, D},
      {"signalling NaN / 0", snan, zero, X(0x7FFF, 0xC000000000000002), I},
      {"quiet NaN / 0", qnan, zero, qnan, 0},
  });
}

TYPED_TEST(UnitTables, Compare) {
  const Extended qnan = X(0x7FFF, 0xC000000000000001);
  // The order is -1, 0 or 1, and 2 stands for unordered. Even a quiet NaN raises invalid in this
  // comparison, and an invalid operand leaves the denormal flag unset. Equality goes by value and
  // not by bits: the two zeros are equal, and so are a pseudo-denormal and min_normal.
  struct CompareCase {
    const char* name;
    Extended a, b;
    int order;
    Flags flags;
  } cases[] = {
      {"1 > 0", one, X(0x0000, 0), 1, 0},
      {"+0 == -0", X(0x0000, 0), X(0x8000, 0), 0, 0},
      {"-1 < -0", X(0xBFFF, 0x8000000000000000), X(0x8000, 0), -1, 0},
      {"-inf < -max", X(0xFFFF, 0x8000000000000000), X(0xFFFE, 0xFFFFFFFFFFFFFFFF), -1, 0},
      {"inf == inf", infinity, infinity, 0, 0},
      {"denormal > 0", min_denormal, X(0x0000, 0), 1, D},
      {"pseudo-denormal == its normal form", X(0x0000, 0x8000000000000000), min_normal, 0, D},
      {"quiet NaN is unordered and invalid", qnan, one, 2, I},
      {"denormal against a NaN: invalid only", min_denormal, qnan, 2, I},
      {"unnormal", X(0x3FFF, 5), one, 2, I},
  };
  for (const auto& c : cases) {
    Flags flags = 0;
    EXPECT_EQ(TypeParam::compare(TypeParam::from_bits(c.a), TypeParam::from_bits(c.b), flags), c.order) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
  }
}

TYPED_TEST(UnitTables, StoresBoundaries) {
  struct StoreCase {
    const char* name;
    Extended a;
    std::uint64_t result;
    Flags flags;
  };
  // The largest Single is 2^128 - 2^104, so 2^128 - 2^103 is the midpoint to 2^128 and ties
  // upward. Near 2^-126 the underflow flag depends on rounding to 24 bits with no exponent limit:
  // 1 - 2^-64 becomes 1 and is not tiny, while 1 - 2^-24 fits and is. NaNs keep the top 24 bits of
  // the significand: 0xE000010000000000 gives 0xE00001, whose low 23 bits go into 0xFFE00001.
  const StoreCase singles[] = {
      {"just below 2^128 - 2^103: the largest Single", X(0x407E, 0xFFFFFF7FFFFFFFFF), 0x7F7FFFFF, P},
      {"2^128 - 2^103 itself overflows", X(0x407E, 0xFFFFFF8000000000), 0x7F800000, O | P},
      {"-(2^128 - 2^103)", X(0xC07E, 0xFFFFFF8000000000), 0xFF800000, O | P},
      {"1 + 2^-24 + 2^-60 rounds once, up (through binary64 it would tie down to 1)",
       X(0x3FFF, 0x8000008000000008), 0x3F800001, P},
      {"1 + 2^-24, a tie, stays even", X(0x3FFF, 0x8000008000000000), 0x3F800000, P},
      {"2^-149 is the smallest subnormal, exactly", X(0x3F6A, 0x8000000000000000), 0x00000001, 0},
      {"2^-150, a tie, goes to +0", X(0x3F69, 0x8000000000000000), 0x00000000, U | P},
      {"just over 2^-150 goes up", X(0x3F69, 0x8000000000000001), 0x00000001, U | P},
      {"just below 2^-126 rounds to 2^-126 and is not tiny", X(0x3F80, 0xFFFFFFFFFFFFFFFF), 0x00800000, P},
      {"2^-126 (1 - 2^-24) rounds to 2^-126 but is tiny", X(0x3F80, 0xFFFFFF0000000000), 0x00800000, U | P},
      {"a denormal extended operand raises no denormal flag", min_denormal, 0x00000000, U | P},
      {"signalling NaN is quieted", X(0x7FFF, 0x8000000000000001), 0x7FC00000, I},
      {"quiet NaN keeps its top payload bits", X(0xFFFF, 0xE000010000000000), 0xFFE00001, 0},
      {"unnormal gives the indefinite NaN", X(0x3FFF, 5), 0xFFC00000, I},
      {"-0", X(0x8000, 0), 0x80000000, 0},
      {"-inf", X(0xFFFF, 0x8000000000000000), 0xFF800000, 0},
  };
  for (const auto& c : singles) {
    Flags flags = 0;
    EXPECT_EQ(TypeParam::to_single(TypeParam::from_bits(c.a), flags), c.result) << c.name;
    EXPECT_EQ(flag_text(flags), flag_text(c.flags)) << c.name;
  }
  // The same boundaries at 53 bits. The overflow midpoint is 2^1024 - 2^970, which is (2^64 -
  // 2^10) * 2^960. A store drops the low 11 bits: for 1/3 they are 0x2AB, below the half 0x400, so
  // it rounds down. 3 * 2^-1076 is three quarters of the smallest subnormal and rounds up to it.
  const StoreCase doubles[] = {
      {"just below the overflow midpoint", X(0x43FE, 0xFFFFFFFFFFFFFBFF), 0x7FEFFFFFFFFFFFFF, P},
      {"the midpoint overflows", X(0x43FE, 0xFFFFFFFFFFFFFC00), 0x7FF0000000000000, O | P},
      {"1/3 in extended, to binary64", X(0x3FFD, 0xAAAAAAAAAAAAAAAB), 0x3FD5555555555555, P},
      {"2^-1074 exactly", X(0x3BCD, 0x8000000000000000), 0x0000000000000001, 0},
      {"3 * 2^-1076 rounds to 2^-1074", X(0x3BCC, 0xC000000000000000), 0x0000000000000001, U | P},
      {"just below 2^-1022: not tiny", X(0x3C00, 0xFFFFFFFFFFFFFFFF), 0x0010000000000000, P},
      {"signalling NaN", X(0x7FFF, 0x8000000000000002), 0x7FF8000000000000, I},
      {"unnormal", X(0x3FFF, 5), 0xFFF8000000000000, I},
  };
  for (const auto& c : doubles) {
    Flags flags = 0;
    EXPECT_EQ(TypeParam::to_double(TypeParam::from_bits(c.a), flags), c.result) << c.name;
    EXPECT_EQ(flag_text(flags), flag_text(c.flags)) << c.name;
  }
}

TYPED_TEST(UnitTables, WideningsSinglesDoublesAndIntegers) {
  // Widening is exact, and subnormal Singles become normal numbers. 0x007FFFFF has its leading bit
  // at 2^-127, so the exponent is 16383 - 127 = 0x3F80 and the fraction moves up 41 places to put
  // that bit at 63.
  const struct {
    std::uint32_t single;
    Extended wide;
  } singles[] = {
      {0x3F800000, one},
      {0x00000001, X(0x3F6A, 0x8000000000000000)},  // 2^-149
      {0x807FFFFF, X(0xBF80, 0xFFFFFE0000000000)},  // the largest subnormal, negative
      {0x7F7FFFFF, X(0x407E, 0xFFFFFF0000000000)},
      {0x80000000, X(0x8000, 0)},
      {0xFF800000, X(0xFFFF, 0x8000000000000000)},
      {0x7FC00001, X(0x7FFF, 0xC000010000000000)},  // quiet NaN with payload
      {0x7F800001, X(0x7FFF, 0xC000010000000000)},  // signalling NaN, quieted as the load does
  };
  for (const auto& c : singles) EXPECT_EQ(hex(TypeParam::bits(TypeParam::from_single(c.single))), hex(c.wide)) << std::hex << c.single;
  // In this table wide holds the binary64 input, while in the one above it is the extended result.
  // The 53-bit significand moves up 11 places: 0x1921FB54442D18 becomes 0xC90FDAA22168C000. The
  // payload bit of the signalling NaN moves to 0x800 in the same way, and the quiet bit is added.
  const struct {
    std::uint64_t wide;
    Extended extended;
  } doubles[] = {
      {0x0000000000000001, X(0x3BCD, 0x8000000000000000)},  // 2^-1074
      {0x000FFFFFFFFFFFFF, X(0x3C00, 0xFFFFFFFFFFFFF000)},
      {0xC00921FB54442D18, X(0xC000, 0xC90FDAA22168C000)},
      {0x7FF0000000000001, X(0x7FFF, 0xC000000000000800)},
  };
  for (const auto& c : doubles) EXPECT_EQ(hex(TypeParam::bits(TypeParam::from_double(c.wide))), hex(c.extended)) << std::hex << c.wide;
  // The leading bit moves to bit 63 and its old position is added to the bias: 60 has it at 5,
  // giving 0x4004, and 3600 at 11, giving 0x400A. The last case needs all 64 bits and must be read
  // as unsigned, not as -1. Zero has no leading bit and must give an all-zero encoding.
  const struct {
    std::uint64_t integer;
    Extended extended;
  } integers[] = {
      {0, X(0x0000, 0)},
      {1, one},
      {60, X(0x4004, 0xF000000000000000)},
      {3600, X(0x400A, 0xE100000000000000)},
      {0xFFFFFFFFFFFFFFFF, X(0x403E, 0xFFFFFFFFFFFFFFFF)},
  };
  for (const auto& c : integers) EXPECT_EQ(hex(TypeParam::bits(TypeParam::from_integer(c.integer))), hex(c.extended)) << c.integer;
}

}  // namespace
}  // namespace degcalc::numbers
