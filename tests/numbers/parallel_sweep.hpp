// Runs a check over every index of a large range on all cores and finds the first index that
// fails, for the long tests that try a whole domain.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace degcalc::numbers::sweep {

// check(index) is true when the index passes; it must be safe to call from several threads.
// Chunks are handed out in order, so the first failure found stops the others soon.
template <typename Check>
std::optional<std::uint64_t> first_failure(std::uint64_t count, const Check& check) {
  constexpr std::uint64_t chunk = 1 << 16;
  const unsigned threads = std::max(std::thread::hardware_concurrency(), 1u);
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> first{count};
  auto work = [&] {
    for (;;) {
      const std::uint64_t begin = next.fetch_add(chunk);
      if (begin >= count || begin >= first.load(std::memory_order_relaxed)) return;
      for (std::uint64_t index = begin; index < std::min(begin + chunk, count); ++index) {
        if (check(index)) continue;
        std::uint64_t seen = first.load();
        while (index < seen && !first.compare_exchange_weak(seen, index)) {
        }
        return;
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
  if (first.load() == count) return std::nullopt;
  return first.load();
}

}  // namespace degcalc::numbers::sweep
