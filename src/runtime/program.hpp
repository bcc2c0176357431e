// The run's fixed records and the run itself: start-up, the four endings, the error report.
// One Program is made per run and passed by reference, so a test can make a fresh one.
#pragma once
#include <cstdint>

#include "numbers/arithmetic.hpp"
#include "errors/run_error.hpp"
#include "platform/byte_streams.hpp"
#include "platform/console.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::runtime {

// The module name and the procedure base that every error report shows. The base is fixed
// for the program; each step's own report position follows it after the colon.
inline constexpr char module_name[] = "DEGCALC1";
inline constexpr std::uint16_t procedure_base = 0x0B2F;

// The exit status tells a script how the run ended; the bytes written do not depend on it.
inline constexpr int normal_end_status = 0;
inline constexpr int run_time_error_status = 1;
inline constexpr int break_status = 130;  // as shells report an interrupted command
inline constexpr int system_error_status = 255;

// The status of an ending code: 0 for the end operation, 130 for a break, 1 for any
// run-time error (fatal start-up errors included).
constexpr int exit_status_of(std::uint16_t ending_code) {
  if (ending_code == 0) return normal_end_status;
  if (ending_code == errors::ending_break) return break_status;
  return run_time_error_status;
}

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
  numbers::NumberTextBuffer number_text;  // the one buffer that printing a Single converts into
};

using Procedure = void (*)(Program&);

// Start-up, the procedure, and whichever ending it reaches. Returns the exit status:
// 0 after the end operation, 1 after a run-time error, 130 after a break, 255 after the
// system error message.
int run(platform::Console& console, Procedure procedure);

// The error report of `code` for an error met before a console exists (memory ran out while
// it was made), written to `out` as the standard output channel would write it, at the
// position of the run's start; no closing prompt, as there is no keyboard. Returns the exit
// status.
int early_error_report(std::uint16_t code, platform::ByteSink& out);

// The end operation: the procedure's last step. Never returns.
[[noreturn]] void end_operation();

// Raises the error that a floating-point status stands for, if any (0 is none).
inline void raise_if(unsigned error) {
  if (error != 0) errors::raise_error(static_cast<std::uint16_t>(error));
}

}  // namespace degcalc::runtime
