// Redirected standard input, byte by byte for the line editor: a regular file is read in
// blocks, anything else (a pipe, a device) one byte per read.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/console.hpp"
#include "platform/stream_buffers.hpp"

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
  bool holds_bytes() const { return buffer_.holds_bytes(); }  // read() will not call the system
  StdinByte read();
  void give_back();

 private:
  bool in_blocks_ = false;
  // Not cleared: only the bytes that a read put there are handed out, and clearing 64 KiB
  // would touch sixteen pages at every start, where a short input touches one.
  std::array<std::uint8_t, 1 << 16> block_;
  InputBuffer buffer_{block_};
};

}  // namespace degcalc::platform::posix
