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

#if defined(_WIN32)
// The Windows build's C++ run-time allocates a thread's exception state at the first
// exception thrown on it, and ends the process when that allocation fails (the threads
// library's once-objects and the emulated thread-local storage check nothing). Every ending
// of a run is an exception, so the first one is thrown here, into the room that the reserve
// has just given back.
void prepare_first_exception() {
  try {
    throw 0;
  } catch (int) {
  }
}
#endif

}  // namespace

bool take_memory_reserve() {
  void* block = std::malloc(reserve_bytes);
  if (!block) return false;
#if defined(_WIN32)
  std::free(block);
  prepare_first_exception();
  block = std::malloc(reserve_bytes);
  if (!block) return false;
#endif
  reserve.store(block);
  std::set_new_handler(give_back_reserve);
  return true;
}

}  // namespace degcalc
