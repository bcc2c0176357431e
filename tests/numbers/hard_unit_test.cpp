// The hardware and software units against each other: bit images and flags of every operation
// on seeded operands of every class.
#include "numbers/hard_unit.hpp"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "extended_samples.hpp"
#include "numbers/soft_unit.hpp"
#include "unit_agreement.hpp"

#if DEGCALC_HARD_UNIT
namespace degcalc::numbers {
namespace {

using samples::hex;
using samples::Random;
using H = HardUnit;
using S = SoftUnit;

// Runs the same operands through the x87 and the software unit and requires identical results.
// Operations that raise flags go through agree_on_pairs to the shared agreement loop, which takes
// a hardware callable on long double and a software callable on Extended. Results of another type,
// such as an order or a stored pattern, are first packed into an Extended image to fit that shape.
// Widenings and negation take no flags and have loops of their own.
constexpr int pairs_per_operation = 1'000'000;

void agree_on_pairs(const char* name, std::uint64_t seed, Extended (*first)(Random&), auto hard_op,
                    auto soft_op) {
  agreement::agree(name, seed, pairs_per_operation, first, hard_op, soft_op);
}

TEST(HardwareAgreesWithSoftware, Add) { agree_on_pairs("add", 1, samples::any, H::add, S::add); }
TEST(HardwareAgreesWithSoftware, Subtract) { agree_on_pairs("sub", 2, samples::any, H::sub, S::sub); }
TEST(HardwareAgreesWithSoftware, Multiply) { agree_on_pairs("mul", 3, samples::any, H::mul, S::mul); }
TEST(HardwareAgreesWithSoftware, Divide) { agree_on_pairs("div", 4, samples::any, H::div, S::div); }

TEST(HardwareAgreesWithSoftware, Compare) {
  // Adding 1 keeps the order from going negative before the cast: -1 becomes significand 0, 0
  // becomes 1 and 1 becomes 2.
  auto as_image = [](int order) { return Extended{static_cast<std::uint64_t>(order + 1), 0}; };
  agree_on_pairs("compare", 5, samples::any,
        [&](long double a, long double b, Flags& f) { return H::from_bits(as_image(H::compare(a, b, f))); },
        [&](Extended a, Extended b, Flags& f) { return as_image(S::compare(a, b, f)); });
}

TEST(HardwareAgreesWithSoftware, StoreToDouble) {
  // The store takes one operand, so both callables ignore the second. The stored pattern travels
  // as the significand, under a zero sign and exponent.
  agree_on_pairs("to_double", 6, samples::any,
        [](long double a, long double, Flags& f) { return H::from_bits({H::to_double(a, f), 0}); },
        [](Extended a, Extended, Flags& f) { return Extended{S::to_double(a, f), 0}; });
}

TEST(HardwareAgreesWithSoftware, StoreToSingle) {
  // Exponents near the single range, where the store's rounding and underflow happen.
  auto near_single = [](Random& r) {
    Extended x = samples::any(r);
    // Zeros, denormals, infinities and NaNs keep their exponent field, as does a quarter of the
    // rest. The others get exponents from -160 to 139, which passes both ends of the Single range,
    // 2^-149 and 2^127.
    if (!r.one_in(4) && (x.sign_exponent & 0x7FFF) != 0x7FFF && (x.sign_exponent & 0x7FFF) != 0)
      x.sign_exponent = static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | (0x3FFF - 160 + r.below(300)));
    return x;
  };
  agree_on_pairs("to_single", 7, +near_single,
        [](long double a, long double, Flags& f) { return H::from_bits({H::to_single(a, f), 0}); },
        [](Extended a, Extended, Flags& f) { return Extended{S::to_single(a, f), 0}; });
}

TEST(HardwareAgreesWithSoftware, Widenings) {
  H::Environment environment;
  Random r(8);
  int failures = 0;
  auto check = [&](const char* name, std::uint64_t operand, long double hard, Extended soft) {
    // The short circuit counts mismatches only. After five reports the loop runs on silently.
    if (H::bits(hard) == soft || ++failures > 5) return;
    ADD_FAILURE() << name << "(" << std::hex << operand << "): hardware " << hex(H::bits(hard))
                  << ", software " << hex(soft);
  };
  for (int i = 0; i < pairs_per_operation; ++i) {
    // Half the operands are a sample pattern whose top 12 bits, a Double's sign and exponent, are
    // scrambled, so its fraction meets many exponents.
    const std::uint64_t wide = r.one_in(2) ? r.next() : samples::pattern(r) ^ (r.next() & 0xFFF0000000000000);
    // The upper half carries those scrambled bits, which cover a Single's sign, its exponent and
    // the top three fraction bits.
    const auto single = static_cast<std::uint32_t>(wide >> 32);
    const std::uint64_t integer = samples::pattern(r);
    check("from_double", wide, H::from_double(wide), S::from_double(wide));
    check("from_single", single, H::from_single(single), S::from_single(single));
    check("from_integer", integer, H::from_integer(integer), S::from_integer(integer));
  }
}

TEST(HardwareAgreesWithSoftware, Negate) {
  Random r(9);
  for (int i = 0; i < 100'000; ++i) {
    const Extended a = samples::any(r);
    // Comparing images also covers NaNs, which never compare equal as numbers.
    ASSERT_EQ(H::bits(H::negate(H::from_bits(a))), S::negate(a)) << hex(a);
  }
}

}  // namespace
}  // namespace degcalc::numbers
#else
TEST(HardwareAgreesWithSoftware, NeedsTheX87) {
  GTEST_SKIP() << "this build has no x87 extended format: only the software unit exists";
}
#endif
