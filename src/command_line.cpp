// The command line's four forms and the usage text.
#include "command_line.hpp"

namespace degcalc {

Request read_command_line(int argc, const char* const* argv) {
  Request request;
  if (argc < 2) return request;
  const std::string_view first = argv[1];
  if (first == "--batch") {
    request.mode = Mode::batch;
    request.files.assign(argv + 2, argv + argc);
  } else if (argc == 2 && (first == "--help" || first == "-h")) {
    request.mode = Mode::help;
  } else if (argc == 2 && first == "--version") {
    request.mode = Mode::version;
  }
  return request;
}

std::string_view usage_text() {
  return R"(Usage: degcalc
       degcalc --batch [FILE...]
       degcalc --help | --version

Converts an angle in degrees, minutes and seconds to decimal degrees:
degrees + minutes/60 + seconds/3600, computed in 80-bit extended precision,
stored as a single-precision value and shown with at most seven digits.

On a terminal, degcalc clears the screen, asks for the degrees, the minutes
and the seconds, shows the result and waits for Enter. Answers are edited
with the PC editing keys; Ctrl-C stops the run.

In scripts, with standard input and output redirected, it reads the four
answers (degrees, minutes, seconds and the final Enter) as lines ended by a
carriage return, writes the prompts, answers and result in code page 437
with CR LF line ends, and leaves the terminal alone:
  printf '45\r\n30\r\n0\r\n\r\n' | degcalc > out.txt
  sed 's/$/\r/' answers.txt | degcalc > out.txt

Batch mode: --batch converts each line "degrees[,minutes[,seconds]]" of each
FILE in turn (none, or -, is standard input) into one line of output: the
result, or "ERROR: " and the message (Overflow, Type mismatch, Redo from
start):
  printf '45,30\n10,20,30\n' | degcalc --batch
prints 45.5 and 10.34167.

Exit status: 0 a normal end; 1 a run-time error ended the run (batch mode:
a line failed); 2 batch mode: a FILE could not be read; 130 the break key
ended the run; 255 the floating-point unit cannot be prepared.

Environment: NO87, when set, selects the software floating-point unit (the
same results); interactively, a value that is not blank is written first.
)";
}

}  // namespace degcalc
