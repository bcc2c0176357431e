// What every benchmark program shares: the statistic that compares programs fairly on a busy
// machine, and a main that checks the results before anything is timed.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace degcalc::bench {

// With --benchmark_repetitions, the fastest repetition: the one least disturbed by a busy
// machine, and the fairest for comparing the programs side by side.
inline double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Runs the registered benchmarks once results_check() has passed; a wrong result is exit 1.
inline int checked_main(int argc, char** argv, bool (*results_check)()) {
  if (!results_check()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace degcalc::bench
