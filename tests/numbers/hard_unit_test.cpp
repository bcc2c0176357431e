// The hardware and software units against each other: bit images and flags of every operation
// on seeded operands of every class.
#include "numbers/hard_unit.hpp"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "extended_samples.hpp"
#include "numbers/soft_unit.hpp"

#if DEGCALC_HARD_UNIT
namespace degcalc::numbers {
namespace {

using samples::hex;
using samples::Random;
using H = HardUnit;
using S = SoftUnit;

constexpr int pairs_per_operation = 1'000'000;

struct Outcome {
  Extended image;
  Flags flags;
  bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& o) {
  char text[16];
  std::snprintf(text, sizeof text, " flags %02X", o.flags);
  return hex(o.image) + text;
}

// Runs one two-operand operation on both units for many pairs, stopping at the first few
// differences.
template <typename HardOp, typename SoftOp>
void agree(const char* name, std::uint64_t seed, Extended (*first)(Random&),
           HardOp hard_op, SoftOp soft_op) {
  H::Environment environment;
  Random r(seed);
  int failures = 0;
  for (int i = 0; i < pairs_per_operation && failures < 5; ++i) {
    const Extended a = first(r);
    const Extended b = samples::partner(r, a, first);
    Outcome hard{}, soft{};
    hard.image = H::bits(hard_op(H::from_bits(a), H::from_bits(b), hard.flags));
    soft.image = soft_op(a, b, soft.flags);
    if (hard != soft) {
      ++failures;
      ADD_FAILURE() << name << "(" << hex(a) << ", " << hex(b) << "): hardware "
                    << describe(hard) << ", software " << describe(soft);
    }
  }
}

TEST(HardwareAgreesWithSoftware, Add) { agree("add", 1, samples::any, H::add, S::add); }
TEST(HardwareAgreesWithSoftware, Subtract) { agree("sub", 2, samples::any, H::sub, S::sub); }
TEST(HardwareAgreesWithSoftware, Multiply) { agree("mul", 3, samples::any, H::mul, S::mul); }
TEST(HardwareAgreesWithSoftware, Divide) { agree("div", 4, samples::any, H::div, S::div); }

TEST(HardwareAgreesWithSoftware, Compare) {
  auto as_image = [](int order) { return Extended{static_cast<std::uint64_t>(order + 1), 0}; };
  agree("compare", 5, samples::any,
        [&](long double a, long double b, Flags& f) { return H::from_bits(as_image(H::compare(a, b, f))); },
        [&](Extended a, Extended b, Flags& f) { return as_image(S::compare(a, b, f)); });
}

TEST(HardwareAgreesWithSoftware, StoreToDouble) {
  agree("to_double", 6, samples::any,
        [](long double a, long double, Flags& f) { return H::from_bits({H::to_double(a, f), 0}); },
        [](Extended a, Extended, Flags& f) { return Extended{S::to_double(a, f), 0}; });
}

TEST(HardwareAgreesWithSoftware, StoreToSingle) {
  // Exponents near the single range, where the store's rounding and underflow happen.
  auto near_single = [](Random& r) {
    Extended x = samples::any(r);
    if (!r.one_in(4) && (x.sign_exponent & 0x7FFF) != 0x7FFF && (x.sign_exponent & 0x7FFF) != 0)
      x.sign_exponent = static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | (0x3FFF - 160 + r.below(300)));
    return x;
  };
  agree("to_single", 7, +near_single,
        [](long double a, long double, Flags& f) { return H::from_bits({H::to_single(a, f), 0}); },
        [](Extended a, Extended, Flags& f) { return Extended{S::to_single(a, f), 0}; });
}

TEST(HardwareAgreesWithSoftware, Widenings) {
  H::Environment environment;
  Random r(8);
  int failures = 0;
  auto check = [&](const char* name, std::uint64_t operand, long double hard, Extended soft) {
    if (H::bits(hard) == soft || ++failures > 5) return;
    ADD_FAILURE() << name << "(" << std::hex << operand << "): hardware " << hex(H::bits(hard))
                  << ", software " << hex(soft);
  };
  for (int i = 0; i < pairs_per_operation; ++i) {
    const std::uint64_t wide = r.one_in(2) ? r.next() : samples::pattern(r) ^ (r.next() & 0xFFF0000000000000);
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
    ASSERT_EQ(H::bits(H::negate(H::from_bits(a))), S::negate(a)) << hex(a);
  }
}

}  // namespace
}  // namespace degcalc::numbers
#endif
