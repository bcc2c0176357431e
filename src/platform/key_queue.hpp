// Decoded keys waiting for the program to take them, oldest first, in a fixed ring: the run
// allocates nothing for them, and a paste beyond the ring's size is cut short.
#pragma once
#include <array>
#include <cstddef>

#include "platform/console.hpp"

namespace degcalc::platform {

class KeyQueue {
 public:
  static constexpr std::size_t capacity = 4096;

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void clear() { count_ = 0; }
  // A key beyond the capacity is dropped: the keys already queued were typed first.
  void push_back(Key key);
  Key take();  // the oldest key; the queue is not empty

 private:
  std::array<Key, capacity> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace degcalc::platform
