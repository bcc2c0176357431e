// One chaos run carried out: the real program in a pseudo-terminal read by libvterm, the
// plan's steps sent to it, the closing, and the checks of what the README promises: the run
// ends (a stopped run is continued at the end), its ending is one that what was sent allows
// (never a crash, an abort, or a quit while the program held the terminal), and the terminal
// is handed back (its modes as found, the cursor shown, autowrap on, colours reset, no
// alternate screen; in line mode no escape sequence at all).
#pragma once
#include <string>
#include <vector>

#include "chaos_plan.hpp"

namespace degcalc::terminal_test::chaos {

struct Outcome {
  std::string ending;               // "exit 0", "SIGTERM", "hang"
  std::vector<std::string> faults;  // empty when every check held
  std::string trace;                // the steps as taken, for a failing run's report
  bool restore_discarded = false;   // the line discipline threw away restore bytes (see chaos_run.cpp)
  bool passed() const { return faults.empty(); }
};

Outcome run_plan(const Plan& plan, const std::string& program);

}  // namespace degcalc::terminal_test::chaos
