// The child process of the program tests, through the fault tests' child runner.
#include "program_runner.hpp"

#include <signal.h>
#include <sys/wait.h>

#include "child_process.hpp"

namespace degcalc::scripts_test {

ProgramResult run_program(const ProgramRun& run) { return run_program_at(DEGCALC_BINARY, run); }

// Translates the flags of ProgramRun into the kinds the child runner knows, and its wait status
// into one number as a shell would report it.
ProgramResult run_program_at(const char* path, const ProgramRun& run) {
  faults::ChildRequest request;
  request.input = run.input;
  // The first condition that holds wins: closed, then pipe, then a descriptor of 0 or more;
  // otherwise the input text is given as a file. Standard output below is chosen in the same way,
  // captured by default.
  request.in = run.input_closed                ? faults::StdinKind::closed
               : run.input_from_pipe         ? faults::StdinKind::pipe
               : run.input_descriptor >= 0 ? faults::StdinKind::shared
                                           : faults::StdinKind::file;
  request.input_descriptor = run.input_descriptor;
  request.out = run.output_closed              ? faults::StdoutKind::closed
                : run.output_reader_gone     ? faults::StdoutKind::closed_pipe
                : run.output_first_line      ? faults::StdoutKind::first_line
                : run.output_descriptor >= 0 ? faults::StdoutKind::shared
                                             : faults::StdoutKind::captured;
  request.output_descriptor = run.output_descriptor;
  request.arguments = run.arguments;
  request.environment = run.environment;
  const faults::ChildRun child = faults::run_program(path, request);
  ProgramResult result{child.output, child.errors};
  // This must come first, as a child stopped at the deadline has no exit status of its own to
  // report. It gives 128 + 9 = 137, the same as a child ended by SIGKILL.
  if (!child.finished) result.status = 128 + SIGKILL;  // the deadline
  else if (WIFEXITED(child.wait_status)) result.status = WEXITSTATUS(child.wait_status);
  else result.status = 128 + WTERMSIG(child.wait_status);
  return result;
}

}  // namespace degcalc::scripts_test
