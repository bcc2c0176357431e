// Long runs of the two units against each other: every Single pattern widened and stored back,
// and fifty million seeded pairs per operation.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "extended_samples.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"
#include "unit_agreement.hpp"

#if DEGCALC_HARD_UNIT
namespace degcalc::numbers {
namespace {

using H = HardUnit;
using S = SoftUnit;

constexpr long long_run = 50'000'000;

// Widening is exact and the store gives the pattern back, with no flags; a signalling NaN
// comes back quieted. Stops at the first pattern that differs. One quarter of the patterns
// per test, so that a parallel run shares them out.
void widen_and_store_back(std::uint64_t quarter) {
  H::Environment environment;
  for (std::uint64_t pattern = quarter << 30; pattern < (quarter + 1) << 30; ++pattern) {
    const auto single = static_cast<std::uint32_t>(pattern);
    const Extended soft = S::from_single(single);
    const Extended hard = H::bits(H::from_single(single));
    const bool nan = (single & 0x7F800000) == 0x7F800000 && (single & 0x007FFFFF) != 0;
    const std::uint32_t expected = nan ? single | 0x00400000 : single;
    Flags soft_flags = 0, hard_flags = 0;
    const std::uint32_t soft_back = S::to_single(soft, soft_flags);
    const std::uint32_t hard_back = H::to_single(H::from_bits(hard), hard_flags);
    if (soft != hard || soft_back != expected || hard_back != expected || soft_flags || hard_flags) {
      char text[120];
      std::snprintf(text, sizeof text, "%08" PRIX32 ": software %s back %08" PRIX32 " flags %02X, hardware %s back %08" PRIX32 " flags %02X",
                    single, samples::hex(soft).c_str(), soft_back, soft_flags, samples::hex(hard).c_str(), hard_back, hard_flags);
      FAIL() << text;
    }
  }
}

TEST(UnitsAgreeLong, SinglePatternsWidenAndStoreBackQuarter0) { widen_and_store_back(0); }
TEST(UnitsAgreeLong, SinglePatternsWidenAndStoreBackQuarter1) { widen_and_store_back(1); }
TEST(UnitsAgreeLong, SinglePatternsWidenAndStoreBackQuarter2) { widen_and_store_back(2); }
TEST(UnitsAgreeLong, SinglePatternsWidenAndStoreBackQuarter3) { widen_and_store_back(3); }

void agree_long(const char* name, std::uint64_t seed, auto hard_op, auto soft_op) {
  agreement::agree(name, seed, long_run, samples::any, hard_op, soft_op);
}

TEST(UnitsAgreeLong, Add) { agree_long("add", 101, H::add, S::add); }
TEST(UnitsAgreeLong, Subtract) { agree_long("sub", 102, H::sub, S::sub); }
TEST(UnitsAgreeLong, Multiply) { agree_long("mul", 103, H::mul, S::mul); }
TEST(UnitsAgreeLong, Divide) { agree_long("div", 104, H::div, S::div); }
TEST(UnitsAgreeLong, StoreToDouble) {
  agree_long("to_double", 105,
             [](long double a, long double, Flags& f) { return H::from_bits({H::to_double(a, f), 0}); },
             [](Extended a, Extended, Flags& f) { return Extended{S::to_double(a, f), 0}; });
}
TEST(UnitsAgreeLong, StoreToSingle) {
  agree_long("to_single", 106,
             [](long double a, long double, Flags& f) { return H::from_bits({H::to_single(a, f), 0}); },
             [](Extended a, Extended, Flags& f) { return Extended{S::to_single(a, f), 0}; });
}

}  // namespace
}  // namespace degcalc::numbers
#else
TEST(UnitsAgreeLong, NeedsTheX87) {
  GTEST_SKIP() << "this build has no x87 extended format: only the software unit exists";
}
#endif
