// Every one of the 2^32 Single patterns gets the same number text from both extended units.
// Stops at the first mismatch and names its bits in hex.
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

namespace degcalc::numbers {
namespace {

#if DEGCALC_HARD_UNIT

constexpr std::uint64_t all_patterns = std::uint64_t{1} << 32;
constexpr std::uint64_t chunk = std::uint64_t{1} << 20;

TEST(ExhaustiveNumberText, BothUnitsAgreeOnEverySinglePattern) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 12u);
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<bool> mismatch_found{false};
  std::atomic<std::uint64_t> first_mismatch{all_patterns};
  const auto started = std::chrono::steady_clock::now();

  auto work = [&] {
    NumberTextBuffer hard, soft;
    for (;;) {
      const std::uint64_t begin = next_chunk.fetch_add(chunk);
      if (begin >= all_patterns || mismatch_found.load(std::memory_order_relaxed)) return;
      for (std::uint64_t bits = begin; bits < begin + chunk; ++bits) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (number_text<HardUnit>(value, hard) != number_text<SoftUnit>(value, soft)) {
          std::uint64_t seen = first_mismatch.load();
          while (bits < seen && !first_mismatch.compare_exchange_weak(seen, bits)) {
          }
          mismatch_found = true;
          return;
        }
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
    NumberTextBuffer hard, soft;
    const float value = std::bit_cast<float>(bits);
    FAIL() << "bits 0x" << std::hex << bits << ": hardware \"" << number_text<HardUnit>(value, hard)
           << "\", software \"" << number_text<SoftUnit>(value, soft) << '"';
  }
}

#endif  // DEGCALC_HARD_UNIT

}  // namespace
}  // namespace degcalc::numbers
