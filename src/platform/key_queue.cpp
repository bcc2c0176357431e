// The key queue's ring.
#include "platform/key_queue.hpp"

namespace degcalc::platform {

void KeyQueue::push_back(Key key) {
  if (count_ == keys_.size()) return;
  // The slot after the newest key, wrapped: with first_ 4095 and count_ 2 it is slot 1.
  keys_[(first_ + count_++) % keys_.size()] = key;
}

Key KeyQueue::take() {
  const Key key = keys_[first_];
  first_ = (first_ + 1) % keys_.size();
  --count_;
  return key;
}

}  // namespace degcalc::platform
