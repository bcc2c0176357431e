// The memory reserve and the new-handler that gives it back when an allocation fails.
#include "memory_reserve.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace degcalc {
namespace {

// Room for the exception objects of one failure on each thread of the file modes and of the
// ending that follows, with plenty to spare; small enough to stay in the heap (below the
// size the C library maps on its own), so that what is freed is what the next malloc takes.
constexpr std::size_t reserve_bytes = 64 * 1024;

std::atomic<void*> reserve{nullptr};

// An allocation failed: the reserve goes back to the heap and the allocation fails with
// std::bad_alloc at once. (Returning would let operator new retry and spend the reserve on
// the very allocation that ran out.) Any thread may come here; one of them frees it.
void give_back_reserve() {
  std::free(reserve.exchange(nullptr));
  throw std::bad_alloc();
}

}  // namespace

bool take_memory_reserve() {
  void* block = std::malloc(reserve_bytes);
  if (!block) return false;
  reserve.store(block);
  std::set_new_handler(give_back_reserve);
  return true;
}

}  // namespace degcalc
