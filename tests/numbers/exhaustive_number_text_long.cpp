// Every one of the 2^32 Single patterns: the number text of each extended unit against the
// exact decimal value rounded half-up to seven digits, built in integer arithmetic apart from
// the conversion (so a fault of the shared algorithm shows), and the units against each other
// on every pattern, non-finite ones included. Stops at the first mismatch and names its bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "numbers/hard_unit.hpp"
#include "numbers/number_text.hpp"
#include "numbers/soft_unit.hpp"
#include "number_text_reference.hpp"

namespace degcalc::numbers {
namespace {

constexpr std::uint64_t all_patterns = std::uint64_t{1} << 32;
constexpr std::uint64_t chunk = std::uint64_t{1} << 20;

// What each side makes of one pattern; the reference only for finite values.
struct Texts {
  std::string software, hardware, reference;
};

bool finite(std::uint32_t bits) { return (bits & 0x7F800000u) != 0x7F800000u; }

Texts texts_of(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  NumberTextBuffer buffer;
  Texts texts;
  texts.software = number_text<SoftUnit>(value, buffer);
#if DEGCALC_HARD_UNIT
  texts.hardware = number_text<HardUnit>(value, buffer);
#else
  texts.hardware = texts.software;  // only the software unit exists
#endif
  texts.reference = finite(bits) ? reference::exact_number_text(bits) : texts.software;
  return texts;
}

// The same checks as texts_of, without building strings where nothing differs.
bool pattern_agrees(std::uint32_t bits, NumberTextBuffer& soft, [[maybe_unused]] NumberTextBuffer& hard) {
  const float value = std::bit_cast<float>(bits);
  const std::string_view soft_text = number_text<SoftUnit>(value, soft);
#if DEGCALC_HARD_UNIT
  if (number_text<HardUnit>(value, hard) != soft_text) return false;
#endif
  return !finite(bits) || reference::exact_number_text(bits) == soft_text;
}

TEST(ExhaustiveNumberText, EverySinglePatternMatchesItsExactDecimalValueInEachUnit) {
  const unsigned threads = std::max(std::thread::hardware_concurrency(), 1u);
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<bool> mismatch_found{false};
  std::atomic<std::uint64_t> first_mismatch{all_patterns};
  const auto started = std::chrono::steady_clock::now();

  auto work = [&] {
    NumberTextBuffer soft, hard;
    for (;;) {
      const std::uint64_t begin = next_chunk.fetch_add(chunk);
      if (begin >= all_patterns || mismatch_found.load(std::memory_order_relaxed)) return;
      for (std::uint64_t bits = begin; bits < begin + chunk; ++bits) {
        if (pattern_agrees(static_cast<std::uint32_t>(bits), soft, hard)) continue;
        std::uint64_t seen = first_mismatch.load();
        while (bits < seen && !first_mismatch.compare_exchange_weak(seen, bits)) {
        }
        mismatch_found = true;
        return;
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("2^32 patterns on %u threads in %.1f s\n", threads, seconds);
  if (mismatch_found) {
    const auto bits = static_cast<std::uint32_t>(first_mismatch.load());
    const Texts texts = texts_of(bits);
    FAIL() << "bits 0x" << std::hex << bits << ": software \"" << texts.software << "\", hardware \""
           << texts.hardware << "\", exact value \"" << texts.reference << '"';
  }
}

}  // namespace
}  // namespace degcalc::numbers
