// Number text of a Single in each extended unit, against to_chars(general, 7) and "%.7G" on
// the same inputs. Goals: hardware faster than to_chars, software within 1.5 times of it.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_support.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/number_text.hpp"
#include "numbers/soft_unit.hpp"

namespace {

using namespace degcalc::numbers;
using degcalc::bench::fastest;

// Finite Singles spread over the whole range, and the kind of values the program prints.
const std::vector<float>& inputs() {
  // Built once, on the first call; the fixed seed gives the check and the benchmarks the same 4096
  // values on every run.
  static const std::vector<float> values = [] {
    std::vector<float> v;
    std::mt19937 random(20261222);
    while (v.size() < 3072) {
      // Random bits rather than a uniform real spread the values evenly over the exponents, with
      // both signs and subnormals. Infinities and NaNs, about 1 draw in 256, are drawn again.
      const float x = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      if (std::isfinite(x)) v.push_back(x);
    }
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    while (v.size() < 4096) v.push_back(angle(random));
    return v;
  }();
  return values;
}

// Both units give the same texts, and each text reads back within its seventh digit.
bool results_check() {
  for (const float x : inputs()) {
    NumberTextBuffer soft;
    const std::string_view soft_text = number_text<SoftUnit>(x, soft);
#if DEGCALC_HARD_UNIT
    // A second buffer, so that this text cannot overwrite the one it is compared with.
    NumberTextBuffer hard;
    if (number_text<HardUnit>(x, hard) != soft_text) {
      std::fprintf(stderr, "units disagree on %08X\n", std::bit_cast<std::uint32_t>(x));
      return false;
    }
#endif
    // The copy into a string gives strtod the terminating zero that a string_view does not
    // promise.
    const double back = std::strtod(std::string(soft_text).c_str(), nullptr);
    // Rounding to seven digits moves a value by at most 5e-7 of itself, so the bound leaves a
    // factor of two: 123.4567 may be off by 0.00005 and 0.00012 is allowed. For zero the bound is
    // zero, and the text must read back as exactly zero.
    if (std::fabs(back - x) > std::fabs(x) * 1e-6) {
      std::fprintf(stderr, "text %s does not read back as %.9g\n", soft.bytes, x);
      return false;
    }
  }
  return true;
}

template <typename U>
void unit_number_text(benchmark::State& state) {
  NumberTextBuffer buffer;
  const std::vector<float>& values = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(number_text<U>(values[i], buffer));
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == values.size()) i = 0;
  }
}

void to_chars_general_7(benchmark::State& state) {
  char buffer[32];
  const std::vector<float>& values = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::general, 7));
    // DoNotOptimize holds just the returned pointer and error code; the clobber makes the
    // characters written to the buffer count as used too.
    benchmark::ClobberMemory();
    if (++i == values.size()) i = 0;
  }
}

void snprintf_G7(benchmark::State& state) {
  char buffer[32];
  const std::vector<float>& values = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(values[i])));
    benchmark::ClobberMemory();
    if (++i == values.size()) i = 0;
  }
}

#if DEGCALC_HARD_UNIT
BENCHMARK(unit_number_text<HardUnit>)->Name("number_text/hardware")->ComputeStatistics("min", fastest);
#endif
BENCHMARK(unit_number_text<SoftUnit>)->Name("number_text/software")->ComputeStatistics("min", fastest);
BENCHMARK(to_chars_general_7)->Name("to_chars/general_7")->ComputeStatistics("min", fastest);
BENCHMARK(snprintf_G7)->Name("snprintf/%.7G")->ComputeStatistics("min", fastest);

}  // namespace

// The check calls inputs() first, so building the values never falls into a timed loop.
int main(int argc, char** argv) { return degcalc::bench::checked_main(argc, argv, results_check); }
