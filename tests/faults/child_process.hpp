// Runs the real program as a child in a session of its own (so it never reaches a real
// terminal), with standard streams set up as a fault needs, and a deadline.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace degcalc::faults {

enum class StdinKind {
  file,    // a regular file holding the input
  pipe,    // a pipe the test writes the input into
  closed,  // descriptor 0 not open at all
  null,    // /dev/null
  shared,  // an open file of the test's (input_descriptor), its offset shared with the child
};

enum class StdoutKind {
  captured,     // a pipe the test reads
  full,         // /dev/full: every write fails with ENOSPC
  closed_pipe,  // a pipe whose reading end is already closed: every write fails with EPIPE
  first_line,   // a pipe whose reader takes the first line and goes (as `| head -1`); output
                // holds that line
  null,         // /dev/null
  size_limited, // a file under a file-size limit of 0 (ulimit -f 0): every write is too big
  closed,       // descriptor 1 not open at all
  shared,       // an open file of the test's (output_descriptor)
};

struct ChildRequest {
  std::string input;
  StdinKind in = StdinKind::file;
  StdoutKind out = StdoutKind::captured;
  int input_descriptor = -1;             // of StdinKind::shared
  int output_descriptor = -1;            // of StdoutKind::shared
  // The child's ends of the pipes of StdinKind::pipe and StdoutKind::captured made
  // non-blocking, as another program sharing them may leave them. The test waits `pause`
  // before it feeds and reads, and feeds feed_piece bytes with a pause after each: the child
  // meets an empty input and a full output.
  bool non_blocking = false;
  std::size_t feed_piece = 1 << 16;
  std::chrono::milliseconds pause{0};
  std::size_t address_space = 0;  // bytes, RLIMIT_AS of the child; 0 leaves it as it is
  std::optional<std::size_t> file_size_limit;  // bytes, RLIMIT_FSIZE of the child
  std::vector<std::string> arguments;    // after the program's name
  std::vector<std::string> environment;  // NAME=value entries added to a clean environment
  std::chrono::milliseconds deadline{20000};
};

struct ChildRun {
  bool finished = false;  // ended by itself before the deadline (otherwise it was killed)
  int wait_status = 0;
  std::string output;  // standard output, when captured
  std::string errors;  // standard error, always captured (sanitizer reports land there)

  bool exited_with(int status) const;
  std::string describe() const;  // how it ended, for failure messages
};

// The program's environment: PATH, the sanitizer settings of the test run, and `extra`.
std::vector<std::string> clean_environment(const std::vector<std::string>& extra);

ChildRun run_program(const std::string& binary, const ChildRequest& request);

}  // namespace degcalc::faults
