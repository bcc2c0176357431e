// One chaos run drawn from a seed: the terminal (TERM and its companions, its size), the
// steps sent to the program (keys, resizes, signals, each after a short pause) and how the
// run is closed. The same seed always draws the same plan, so a failing run can be replayed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace degcalc::terminal_test::chaos {

enum class StepKind { keys, resize, signal };

struct Step {
  StepKind kind = StepKind::keys;
  int pause_milliseconds = 0;  // before the step; the program's output is read meanwhile
  std::string name;            // what the trace shows
  std::string keys;            // keys: the bytes a terminal sends
  int rows = 0, columns = 0;   // resize
  int signal_number = 0;       // signal
};

// The run is closed by answering until it ends (Enter), or by an ending signal sent to it.
enum class Closing { enter, ending_signal };

struct Plan {
  std::uint64_t seed = 0;
  std::string term;  // "" when the environment has no TERM
  std::vector<std::string> environment;
  int rows = 25, columns = 80;
  bool stdout_to_file = false;  // the display then reached through /dev/tty
  std::vector<Step> steps;
  Closing closing = Closing::enter;
  std::string closing_answer;      // for Closing::enter: "" (0), or one the formula overflows on
  int closing_signal = 0;          // for Closing::ending_signal
  int closing_pause_milliseconds = 0;

  // A terminal without cursor addressing: the terminal's own line discipline stays on.
  bool line_mode() const { return term.empty() || term == "dumb"; }
};

// `most_steps` bounds the number of steps (at least 2).
Plan draw_plan(std::uint64_t seed, int most_steps);

// One line: the seed, the terminal, every step and the closing.
std::string describe(const Plan& plan);

}  // namespace degcalc::terminal_test::chaos
