// Runs the real program with arguments, standard input from a file or a pipe, and both
// output streams captured; no controlling terminal, a clean environment, a deadline.
#pragma once
#include <string>
#include <vector>

namespace degcalc::scripts_test {

struct ProgramRun {
  std::vector<std::string> arguments;
  std::string input;
  bool input_from_pipe = false;
  int input_descriptor = -1;  // when set, standard input is this open file (input is unused)
  bool input_closed = false;  // descriptor 0 not open (input is unused)
  // Standard output: captured, unless one of these is set.
  int output_descriptor = -1;  // this open file
  bool output_closed = false;  // descriptor 1 not open
  bool output_reader_gone = false;  // a pipe whose reader has closed it
  bool output_first_line = false;   // a pipe whose reader takes the first line and goes
  std::vector<std::string> environment;  // NAME=value entries besides PATH
};

struct ProgramResult {
  std::string output;
  std::string errors;
  int status = -1;  // the exit status, or 128 + the signal
};

ProgramResult run_program(const ProgramRun& run);

// The same for another program (a peer used as an oracle), by its path.
ProgramResult run_program_at(const char* path, const ProgramRun& run);

}  // namespace degcalc::scripts_test
