// The standard streams' buffers, and the one place where a stream's result becomes the
// console's byte, end or failure.
#include "platform/stream_buffers.hpp"

#include <algorithm>

namespace degcalc::platform {

void OutputBuffer::write(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (pending_ == bytes_.size()) flush();
    const std::size_t n = std::min(count, bytes_.size() - pending_);
    std::copy_n(bytes, n, bytes_.data() + pending_);
    pending_ += n;
    bytes += n;
    count -= n;
  }
}

void OutputBuffer::flush() {
  if (pending_ == 0) return;
  sink_.write(bytes_.data(), pending_);  // failures ignored
  pending_ = 0;
}

StdinByte InputBuffer::take(StreamResult result) {
  if (result.error_number != 0) return {StdinByte::failure, 0};
  if (result.count == 0) return {StdinByte::end, 0};
  end_ = result.count;
  next_ = 1;
  return {StdinByte::byte, block_[0]};
}

}  // namespace degcalc::platform
