// The buffers between the console and the standard streams of a backend: standard output
// gathered and written in one call before the program waits, and redirected standard input
// read a block at a time and handed out byte by byte. Every failure comes as the byte
// streams' one shape (StreamResult: the bytes moved, or an errno).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/byte_streams.hpp"
#include "platform/console.hpp"

namespace degcalc::platform {

// Standard output as the interactive run writes it: gathered, and written by flush() (or
// when full). A failed write is ignored: those bytes are lost, and the run goes on.
class OutputBuffer {
 public:
  static constexpr std::size_t capacity = 4096;

  explicit OutputBuffer(ByteSink& sink) : sink_(sink) {}
  void write(const std::uint8_t* bytes, std::size_t count);
  void flush();

 private:
  ByteSink& sink_;
  std::array<std::uint8_t, capacity> bytes_{};
  std::size_t pending_ = 0;
};

// Redirected standard input byte by byte, from blocks that `refill(into, room)` reads and
// reports as a StreamResult: some bytes, the end (no bytes, no error), or a failure.
class InputBuffer {
 public:
  explicit InputBuffer(std::span<std::uint8_t> block) : block_(block) {}

  bool holds_bytes() const { return next_ < end_; }  // read() will not refill
  std::size_t bytes_held() const { return end_ - next_; }
  void clear() { next_ = end_ = 0; }

  // At most `room` bytes (1 to the block's size) a refill.
  template <typename Refill>
  StdinByte read(std::size_t room, Refill refill) {
    if (next_ < end_) return {StdinByte::byte, block_[next_++]};
    next_ = end_ = 0;
    return take(refill(block_.data(), room));
  }

 private:
  StdinByte take(StreamResult result);

  std::span<std::uint8_t> block_;
  std::size_t next_ = 0;  // the next byte of the block to hand out
  std::size_t end_ = 0;   // the bytes in the block
};

}  // namespace degcalc::platform
