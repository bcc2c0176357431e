// The field reader in each extended unit, against from_chars(float) and strtof on the same
// fields. Goals: both units faster than strtof; hardware within 1.5 times of from_chars.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "numbers/field_reader.hpp"
#include "bench_support.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"

namespace {

using namespace degcalc::numbers;
using degcalc::bench::fastest;

// Answers as people type them (degrees, minutes, seconds with a few decimals) and decimals
// with exponents over the Single range; every one is a number that all four readers accept.
const std::vector<std::string>& inputs() {
  static const std::vector<std::string> fields = [] {
    std::vector<std::string> f;
    std::mt19937 random(20261222);
    auto digits = [&](int count) {
      std::string text;
      for (int i = 0; i < count; ++i) text += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
      return text;
    };
    while (f.size() < 2048) {
      std::string text = random() % 4 == 0 ? "-" : "";
      text += digits(1 + random() % 3);
      if (random() % 2) text.append(".").append(digits(1 + random() % 6));
      f.push_back(text);
    }
    while (f.size() < 4096) {
      const int exponent = static_cast<int>(random() % 70) - 35;
      std::string text = digits(1);
      text.append(".").append(digits(1 + random() % 8)).append("E").append(std::to_string(exponent));
      f.push_back(text);
    }
    return f;
  }();
  return fields;
}

const std::uint8_t* line(const std::string& field) { return reinterpret_cast<const std::uint8_t*>(field.c_str()); }

// Both units give the same bits, and they are those of from_chars except where the rounding
// through binary64 shows (a field within a hair of a Single midpoint): that must be rare.
bool results_check() {
  int differ_from_from_chars = 0;
  for (const std::string& field : inputs()) {
    const FieldResult soft = read_field<SoftUnit>(line(field), 0);
#if DEGCALC_HARD_UNIT
    const FieldResult hard = read_field<HardUnit>(line(field), 0);
    if (std::bit_cast<std::uint32_t>(hard.value) != std::bit_cast<std::uint32_t>(soft.value) ||
        hard.error != soft.error) {
      std::fprintf(stderr, "units disagree on \"%s\"\n", field.c_str());
      return false;
    }
#endif
    float expected = 0;
    std::from_chars(field.data(), field.data() + field.size(), expected);
    if (soft.error != 0 || soft.terminator != 0) {
      std::fprintf(stderr, "\"%s\" refused\n", field.c_str());
      return false;
    }
    if (std::bit_cast<std::uint32_t>(soft.value) != std::bit_cast<std::uint32_t>(expected)) ++differ_from_from_chars;
  }
  if (differ_from_from_chars * 1000 > static_cast<int>(inputs().size())) {
    std::fprintf(stderr, "%d fields differ from from_chars\n", differ_from_from_chars);
    return false;
  }
  return true;
}

template <typename U>
void unit_read_field(benchmark::State& state) {
  const std::vector<std::string>& fields = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_field<U>(line(fields[i]), 0));
    if (++i == fields.size()) i = 0;
  }
}

void from_chars_float(benchmark::State& state) {
  const std::vector<std::string>& fields = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    float value;
    const std::string& field = fields[i];
    benchmark::DoNotOptimize(std::from_chars(field.data(), field.data() + field.size(), value));
    benchmark::DoNotOptimize(value);
    if (++i == fields.size()) i = 0;
  }
}

void strtof_float(benchmark::State& state) {
  const std::vector<std::string>& fields = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtof(fields[i].c_str(), nullptr));
    if (++i == fields.size()) i = 0;
  }
}

#if DEGCALC_HARD_UNIT
BENCHMARK(unit_read_field<HardUnit>)->Name("read_field/hardware")->ComputeStatistics("min", fastest);
#endif
BENCHMARK(unit_read_field<SoftUnit>)->Name("read_field/software")->ComputeStatistics("min", fastest);
BENCHMARK(from_chars_float)->Name("from_chars/float")->ComputeStatistics("min", fastest);
BENCHMARK(strtof_float)->Name("strtof")->ComputeStatistics("min", fastest);

}  // namespace

int main(int argc, char** argv) { return degcalc::bench::checked_main(argc, argv, results_check); }
