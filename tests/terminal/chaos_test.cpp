// The chaos harness's short form in the default run: a few dozen seeds, in batches that ctest
// runs side by side. A failure names its seed; `degcalc_chaos --seed N` replays it.
#include <gtest/gtest.h>

#include "chaos_plan.hpp"
#include "chaos_run.hpp"

namespace degcalc::terminal_test::chaos {
namespace {

constexpr int seeds_a_batch = 6;
constexpr int most_steps = 20;

class ChaosBatch : public ::testing::TestWithParam<int> {};

TEST_P(ChaosBatch, EveryRunEndsAsPromisedAndHandsTheTerminalBack) {
  for (int n = 0; n < seeds_a_batch; ++n) {
    const Plan plan = draw_plan(std::uint64_t(GetParam() * seeds_a_batch + n + 1), most_steps);
    const Outcome outcome = run_plan(plan, DEGCALC_BINARY);
    for (const std::string& fault : outcome.faults)
      ADD_FAILURE() << fault << "\n" << describe(plan) << "\ntrace:" << outcome.trace;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChaosBatch, ::testing::Range(0, 6));

}  // namespace
}  // namespace degcalc::terminal_test::chaos
