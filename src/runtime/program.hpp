// The run's fixed records and the run itself: start-up, the four endings, the error report.
// One Program is made per run and passed by reference, so a test can make a fresh one.
#pragma once
#include <cstdint>

#include "numbers/arithmetic.hpp"
#include "errors/run_error.hpp"
#include "platform/console.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::runtime {

// The module name and the procedure base that every error report shows. The base is fixed
// for the program; each step's own report position follows it after the colon.
inline constexpr char module_name[] = "DEGCALC1";
inline constexpr std::uint16_t procedure_base = 0x0B2F;

inline constexpr int system_error_status = 255;

struct RunState {
  std::uint16_t ending_code = 0;
  bool stdin_redirected = false;
  bool stdout_redirected = false;
  std::uint16_t report_position = 0;  // of the step that is running
};

struct Program {
  explicit Program(platform::Console& c) : console(c), screen(screen_state, c) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Console& console;
  RunState run;
  screen::ScreenState screen_state;
  screen::TextScreen screen;
  const numbers::Arithmetic* arithmetic = nullptr;
};

using Procedure = void (*)(Program&);

// Start-up, the procedure, and whichever ending it reaches. Returns the exit status:
// 0 after every ending, 255 only after the system error message.
int run(platform::Console& console, Procedure procedure);

// The end operation: the procedure's last step. Never returns.
[[noreturn]] void end_operation();

// Raises the error that a floating-point status stands for, if any (0 is none).
inline void raise_if(unsigned error) {
  if (error != 0) errors::raise_error(static_cast<std::uint16_t>(error));
}

}  // namespace degcalc::runtime
