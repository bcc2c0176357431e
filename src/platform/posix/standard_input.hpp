// Redirected standard input, byte by byte for the line editor: a regular file is read in
// blocks, anything else (a pipe, a device) one byte per read.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/console.hpp"

namespace degcalc::platform::posix {

// Several programs may read the same open file in turn, as in `(degcalc; degcalc) < answers`:
// each must leave the file offset just after the last byte it used. One byte per read does
// that by itself, and is all a pipe or a terminal allows. A regular file can seek, so it is
// read a block at a time and give_back() moves the offset back over the bytes not yet used;
// the console calls it at every ending of the run. (A run that a signal ends leaves the
// offset where the last block read left it.)
class StandardInput {
 public:
  StandardInput();  // looks at descriptor 0 once
  bool holds_bytes() const { return next_ < end_; }  // read() will not call the system
  StdinByte read() { return next_ < end_ ? StdinByte{StdinByte::byte, block_[next_++]} : refill(); }
  void give_back();

 private:
  StdinByte refill();

  bool in_blocks_ = false;
  std::size_t next_ = 0;  // the next byte of the block to hand out
  std::size_t end_ = 0;   // the bytes in the block
  std::array<std::uint8_t, 1 << 16> block_{};
};

}  // namespace degcalc::platform::posix
