// The batch mode: every line of every named file (none, or "-": standard input) becomes one
// line of standard output, in order: the result of that angle, or "ERROR: " and its message.
//
// Settled here:
// - A line longer than an input block (64 KiB) is refused ("ERROR: Redo from start") without
//   being held, so memory stays the same whatever the input: no number is that long.
// - A zero byte in a line counts as redirected input counts it, as character 254: the line is
//   refused, unless a field before it gives an error.
// - A file that cannot be opened or read: "degcalc: FILE: reason" on standard error and
//   status 2; the lines read before a read failed keep their results, an unfinished last line
//   is dropped. A failed write to standard output ends the batch the same way. Status 2 wins
//   over status 1 (a line that failed).
// - Output is written in blocks, and at once whenever the next read would wait, so a pipe
//   fed line by line gets each result before the next line is asked for.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "numbers/arithmetic.hpp"
#include "platform/byte_streams.hpp"

namespace degcalc::batch {

inline constexpr int batch_all_converted = 0;
inline constexpr int batch_line_failed = 1;
inline constexpr int batch_file_unreadable = 2;
// The floating-point unit cannot be prepared, as for an interactive run.
inline constexpr int batch_no_floating_point = 255;

// The unit that a run with this NO87 value uses (its text is not written in batch mode), or
// nothing when the hardware unit would be used and cannot be prepared.
const numbers::Arithmetic* batch_arithmetic(const std::optional<std::string>& no87);

// Converts the files in order and returns the exit status.
int run_batch(std::span<const std::string_view> files, const numbers::Arithmetic& arithmetic,
              platform::ByteStreams& streams);

}  // namespace degcalc::batch
