// The Windows console behind the console interface: the factory and the stream set-up that
// main() calls.
#pragma once
#include <memory>

#include "platform/console.hpp"

namespace degcalc::platform::windows {

// The standard streams in binary mode, so that redirected bytes pass unchanged, as on
// POSIX (no CR LF translation, no end at a Ctrl-Z byte).
void use_binary_standard_streams();

// The console of this process: the console window's screen buffer (through standard output,
// or CONOUT$ when standard output is redirected and standard input is the console), the
// keyboard when standard input is the console, and the standard streams. With both streams
// redirected there is no display, and every display call does nothing.
std::unique_ptr<Console> make_windows_console();

}  // namespace degcalc::platform::windows
