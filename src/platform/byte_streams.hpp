// Plain byte streams for the runs that use no console (the batch mode, --help and --version):
// named files and the standard streams, read and written in blocks. A source and a sink may
// be used from two threads at once, each by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace degcalc::platform {

// What a read or a write did: the bytes moved, or the errno of its failure.
struct StreamResult {
  std::size_t count = 0;
  int error_number = 0;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // False only when a read would wait for a writer (a pipe or a terminal with nothing yet).
  virtual bool ready() = 0;
  // Up to `room` bytes. A count of 0 without an error is the end.
  virtual StreamResult read(std::uint8_t* into, std::size_t room) = 0;
  // For a regular file, the bytes from the read position to its end when opened; 0 for every
  // other source, and where the platform cannot tell.
  virtual std::uint64_t regular_bytes_left() { return 0; }
  // True when this is the very file that standard output writes to (reading it would read
  // what the run writes, for ever when the output is appended to it).
  virtual bool is_standard_output() { return false; }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All of the bytes, or the errno of the failure that stopped them. A pipe whose reader has
  // gone fails with EPIPE on every system.
  virtual int write(const std::uint8_t* bytes, std::size_t count) = 0;
};

class ByteStreams {
 public:
  virtual ~ByteStreams() = default;
  // The named file, or standard input for "-"; nothing, with its errno, when it cannot be
  // opened.
  virtual std::unique_ptr<ByteSource> open(std::string_view name, int& error_number) = 0;
  virtual ByteSink& standard_output() = 0;
  virtual ByteSink& standard_error() = 0;
};

}  // namespace degcalc::platform
