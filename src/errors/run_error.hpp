// Raising run-time errors and the break stop. Both unwind to the one place in runtime/ that
// writes the report and runs the end-of-run steps. The numbers workers raise nothing: they
// hand their errors back in their results, which the input operation's error trap reads
// and which the procedure raises.
#pragma once
#include <cstdint>

#include "errors/error_codes.hpp"

namespace degcalc::errors {

// A raised run-time error: a numbered error (1 to 255) or a special error (0x9000 and up).
struct RunError {
  std::uint16_t code;
};

// The break key was read: the break stop ends the run.
struct BreakStop {};

[[noreturn]] inline void raise_error(std::uint16_t code) { throw RunError{code}; }
[[noreturn]] inline void break_stop() { throw BreakStop{}; }

}  // namespace degcalc::errors
