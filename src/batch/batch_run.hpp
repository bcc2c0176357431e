// The batch mode: every line of every named file (none, or "-": standard input) becomes one
// line of standard output, in order: the result of that angle, or "ERROR: " and its message.
// The streaming, the files and the statuses are the file modes' loop's (line_stream.hpp).
//
// Settled here: a zero byte and byte 254 are read as redirected input reads them. A zero byte
// is the character 254, which no number holds (the line is refused unless a field before it
// gives an error); byte 254 is refused there and so leaves nothing: "1", 254, "2" is 12.
// Other control bytes are characters of the line, not editing commands.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/line_stream.hpp"
#include "numbers/arithmetic.hpp"
#include "platform/byte_streams.hpp"

namespace degcalc::batch {

// The floating-point unit cannot be prepared, as for an interactive run.
inline constexpr int batch_no_floating_point = 255;

// The unit that a run with this NO87 value uses (its text is not written in batch mode), or
// nothing when the hardware unit would be used and cannot be prepared.
const numbers::Arithmetic* batch_arithmetic(const std::optional<std::string>& no87);

// Converts the files in order and returns the exit status; `jobs` as for stream_lines.
int run_batch(std::span<const std::string_view> files, const numbers::Arithmetic& arithmetic,
              platform::ByteStreams& streams, unsigned jobs = 1);

}  // namespace degcalc::batch
