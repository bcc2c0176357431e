// The file modes' streaming loop: every line of every named file (none, or "-": standard
// input) becomes one line of standard output, in order, through a line converter; the same
// loop for the answers' batch and for coordinates.
//
// Settled here:
// - A line longer than 64 KiB, its LF or CR LF not counted, is refused (the converter's
//   too_long line) without being held, so memory stays the same whatever the input.
// - A file that cannot be opened or read: "degcalc: FILE: reason" on standard error and
//   status 2; the lines read before a read failed keep their results, an unfinished last line
//   is dropped. A file that is standard output's own (the same device and inode) is refused
//   before it is read ("degcalc: FILE: input file is output file"): the run would read what
//   it writes, for ever when it appends. Status 2 wins over status 1 (a line that failed).
// - A failed write to standard output ends the run with "degcalc: standard output: reason"
//   and status 2; a standard output closed at start fails so at the first write. A pipe whose
//   reader has gone ends it silently, as it ends other filters: on Linux SIGPIPE ends the
//   process (the shell reports 141); where SIGPIPE is ignored, and on Windows, which has no
//   such signal, the run exits with 141 itself.
// - Memory that runs out (only the blocks and file names are allocated): the results so far
//   are written, then "degcalc: Out of memory" on standard error and status 2.
// - Output is written in blocks, and at once whenever the next read would wait, so a pipe
//   fed line by line gets each result before the next line is asked for.
// - With more than one job and a converter whose lines are independent, a regular file with
//   at least parallel_threshold bytes left is converted in parts on that many threads (the
//   file cut at line ends, the outputs written in order): the same bytes, messages and status
//   as one job gives, with 4 x jobs + 2 parts of 256 KiB of input and their lines' results
//   held at once (parallel_parts.hpp). A pipe, a terminal and a smaller file go block by block
//   as above.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/byte_streams.hpp"

namespace degcalc::batch {

inline constexpr int batch_all_converted = 0;
inline constexpr int batch_line_failed = 1;
inline constexpr int batch_file_unreadable = 2;  // or standard output could not be written
inline constexpr int batch_out_of_memory = 2;
// The reader of the standard output pipe has gone: 128 + SIGPIPE, as shells report it.
inline constexpr int output_closed = 141;

// The longest line the loop holds, its line end not counted; a longer one is refused whole.
inline constexpr std::size_t input_block = std::size_t(1) << 16;

// The smallest file that is worth cutting into parts: below it, starting the threads costs
// about what they would gain.
inline constexpr std::uint64_t parallel_threshold = std::uint64_t(1) << 22;

struct LineOutcome {
  std::size_t length = 0;  // of the output line, its line end included
  bool failed = false;     // the line (or part of it) could not be converted: status 1
};

// What a run of lines converted at once used and wrote.
struct LineRun {
  std::size_t consumed = 0;  // input bytes, whole lines with their LF
  std::size_t written = 0;   // output bytes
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
  // The lines at the start of [begin, end) that the converter takes in one pass, each
  // converted as convert() would and none failed: it stops before the first line it does not
  // take, and when `room` (the bytes free at `out`) runs short of longest_output(0). Only lines
  // with their LF count; nothing at or after `end` is read. The loop converts the others.
  virtual LineRun convert_run(const std::uint8_t*, const std::uint8_t*, char*, std::size_t) { return {}; }
  // True when convert_run() takes lines at all: the loop asks it only then.
  virtual bool converts_runs() const { return false; }
  // The output line for a line longer than input_block, which is not kept.
  virtual LineOutcome too_long(char* out) = 0;
  // True when convert() and too_long() keep no state from line to line and leave no messages,
  // so that they may run on several threads at once, each on lines of its own: only then is
  // a large file converted in parts.
  virtual bool lines_independent() const { return false; }
  // A file begins: its name as given ("-" for standard input); its lines follow.
  virtual void begin_file(std::string_view) {}
  // After a failed line: messages for standard error (whole lines), or nothing. The loop
  // writes them after the output so far, that line included; they stay valid until the next
  // call of convert().
  virtual std::string_view take_messages() { return {}; }

 protected:
  ~LineConverter() = default;
};

// "degcalc: NAME: reason" on standard error.
void report_failure(platform::ByteStreams& streams, std::string_view name, int error_number);
// The status after a write to standard output failed with `error_number`, reported.
int output_failure_status(platform::ByteStreams& streams, int error_number);
// "degcalc: Out of memory" on standard error; the status.
int out_of_memory_status(platform::ByteStreams& streams);

// Converts the files in order and returns the exit status. `jobs`: the threads for a large
// regular file; 0 is one per core of the machine.
int stream_lines(std::span<const std::string_view> files, LineConverter& converter, platform::ByteStreams& streams,
                 unsigned jobs = 1);

}  // namespace degcalc::batch
