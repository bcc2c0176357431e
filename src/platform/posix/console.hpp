// The POSIX terminal behind the console interface: the factory that main() calls.
#pragma once
#include <memory>

#include "platform/console.hpp"

namespace degcalc::platform::posix {

// The console of this process: the controlling terminal (through standard output, or
// /dev/tty when standard output is redirected), the keyboard on standard input when that is
// the terminal, and the standard streams. With no terminal at all there is no display and
// every display call does nothing.
std::unique_ptr<Console> make_posix_console();

// Hands the terminal back at once, as every ending does, for an ending that cannot unwind to
// the console (the process ends from where it is). Does nothing when there is nothing to give.
void hand_back_terminal();

}  // namespace degcalc::platform::posix
