// The key queue: order across the ring's end, and a paste longer than the queue.
#include "platform/key_queue.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace degcalc::platform {
namespace {

Key nth_key(std::size_t n) { return Key{std::uint8_t(n), std::uint8_t(n >> 8)}; }

// Keys pushed after the ring's start has moved keep their order across its end.
TEST(KeyQueue, OrderAcrossTheRingsEnd) {
  KeyQueue queue;
  for (std::size_t n = 0; n < KeyQueue::capacity - 3; ++n) queue.push_back(nth_key(n));
  for (std::size_t n = 0; n < KeyQueue::capacity - 3; ++n) ASSERT_EQ(queue.take(), nth_key(n)) << n;
  ASSERT_TRUE(queue.empty());
  for (std::size_t n = 0; n < 10; ++n) queue.push_back(nth_key(1000 + n));
  for (std::size_t n = 0; n < 10; ++n) EXPECT_EQ(queue.take(), nth_key(1000 + n)) << n;
  EXPECT_TRUE(queue.empty());
}

// A paste beyond the capacity is cut short at its end: the keys typed first stay, in order.
TEST(KeyQueue, FullQueueDropsTheNewestKeys) {
  KeyQueue queue;
  queue.push_back(nth_key(7));
  queue.take();  // the ring's start is no longer at its first slot
  for (std::size_t n = 0; n < KeyQueue::capacity + 5; ++n) queue.push_back(nth_key(n));
  ASSERT_EQ(queue.size(), KeyQueue::capacity);
  for (std::size_t n = 0; n < KeyQueue::capacity; ++n) ASSERT_EQ(queue.take(), nth_key(n)) << n;
  EXPECT_TRUE(queue.empty());
  queue.push_back(nth_key(3));
  EXPECT_EQ(queue.take(), nth_key(3));
}

TEST(KeyQueue, ClearEmptiesIt) {
  KeyQueue queue;
  queue.push_back(nth_key(1));
  queue.push_back(nth_key(2));
  queue.clear();
  EXPECT_TRUE(queue.empty());
  queue.push_back(nth_key(3));
  EXPECT_EQ(queue.take(), nth_key(3));
}

}  // namespace
}  // namespace degcalc::platform
