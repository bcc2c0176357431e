// The file modes' streaming loop: every line of every named file (none, or "-": standard
// input) becomes one line of standard output, in order, through a line converter; the same
// loop for the answers' batch and for coordinates.
//
// Settled here:
// - A line longer than an input block (64 KiB) is refused (the converter's too_long line)
//   without being held, so memory stays the same whatever the input.
// - A file that cannot be opened or read: "degcalc: FILE: reason" on standard error and
//   status 2; the lines read before a read failed keep their results, an unfinished last line
//   is dropped. A failed write to standard output ends the run the same way. Status 2 wins
//   over status 1 (a line that failed).
// - Output is written in blocks, and at once whenever the next read would wait, so a pipe
//   fed line by line gets each result before the next line is asked for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/byte_streams.hpp"

namespace degcalc::batch {

inline constexpr int batch_all_converted = 0;
inline constexpr int batch_line_failed = 1;
inline constexpr int batch_file_unreadable = 2;

// The longest line the loop holds; a longer one is refused whole.
inline constexpr std::size_t input_block = std::size_t(1) << 16;

struct LineOutcome {
  std::size_t length = 0;  // of the output line, its line end included
  bool failed = false;     // the line (or part of it) could not be converted: status 1
};

// What a file mode does with one line.
class LineConverter {
 public:
  // The most bytes that convert() writes for a line of `length` bytes (and too_long() for 0).
  virtual std::size_t longest_output(std::size_t length) const = 0;
  // `line` holds `length` bytes without their line end and is followed by one byte that the
  // converter may overwrite (a zero for a reader that wants one). `crlf`: the line ended in
  // CR LF. Writes the output line to `out`.
  virtual LineOutcome convert(std::uint8_t* line, std::size_t length, bool crlf, char* out) = 0;
  // The output line for a line longer than input_block, which is not kept.
  virtual LineOutcome too_long(char* out) = 0;

 protected:
  ~LineConverter() = default;
};

// Converts the files in order and returns the exit status.
int stream_lines(std::span<const std::string_view> files, LineConverter& converter, platform::ByteStreams& streams);

}  // namespace degcalc::batch
