// A large regular file converted in parts on several threads, the outputs written in order.
//
// The file is read into a ring of parts, each cut after its last LF (the unfinished line moves
// on to the next part). The threads, the calling one among them, take the parts in file order
// and convert each into its own output; one thread at a time, whichever finds that work
// waiting, writes the outputs in file order as they finish and fills the slots they leave. A
// thread that is slow or preempted holds up its own part only: the others go on with the
// parts after it while the ring has room.
//
// Memory, whatever the file's size: 4 x jobs + 2 parts of 256 KiB of input each, and each
// part's output, which holds the results of its lines (at most longest_output of each line).
#pragma once
#include <cstddef>

#include "batch/line_stream.hpp"
#include "platform/byte_streams.hpp"

namespace degcalc::batch {

// Where the parts' outputs go, in order.
class PartsSink {
 public:
  // The bytes after all those before; nothing once a write has failed.
  virtual void write(const char* bytes, std::size_t count) = 0;
  virtual bool failed() const = 0;

 protected:
  ~PartsSink() = default;
};

struct PartsOutcome {
  int read_error = 0;        // the errno of the read that failed, or 0 at the end of the file
  bool line_failed = false;  // a line written could not be converted
};

// Converts every line of `source` on `jobs` threads, this one included (fewer when no more can
// be started), for a converter whose lines are independent: the same lines and results as the
// block loop, a line too long to hold refused where it ends, an unfinished line before a
// failed read dropped. Stops reading once a write has failed. Throws std::bad_alloc when
// memory runs out, after the outputs of the parts before.
PartsOutcome convert_in_parts(LineConverter& converter, platform::ByteSource& source, PartsSink& sink,
                              unsigned jobs);

}  // namespace degcalc::batch
