// The input operation: prompt, line, line end, the error trap around the field reader, and
// the refusal that asks again.
#include "input/input_operation.hpp"

#include <cstdint>

#include "errors/message_table.hpp"
#include "input/line_editor.hpp"
#include "screen/echo_scope.hpp"

namespace degcalc::input {
namespace {

// The line end after an answer. When it went to redirected standard output, the screen's
// cursor must leave the typed line too: the echo state takes it to the screen while
// standard input is the console.
void end_answer_line(screen::TextScreen& screen) {
  screen.line_end();
  const screen::ScreenState& state = screen.state();
  if (!state.stdout_console && state.stdin_console) {
    const screen::EchoScope echo(screen, false);
    screen.line_end();
  }
}

// A refused line: the trapped error's message first, if there is one, then "Redo from start".
void refuse(screen::TextScreen& screen, unsigned trapped_error) {
  screen.line_end();
  if (trapped_error != 0) {
    screen.put_text(errors::message_for_error(static_cast<std::uint16_t>(trapped_error)));
    screen.line_end();
  }
  screen.put_text(*errors::look_up_message(errors::message_redo_from_start));
  screen.line_end();
}

}  // namespace

// The error trap is the field reader's result: the reader hands back the error it meets (6 or
// 13) instead of raising it, so that error refuses the line and never ends the run.
float input_single(screen::TextScreen& screen, platform::Console& console,
                   const numbers::Arithmetic& arithmetic, std::string_view prompt) {
  for (;;) {
    screen.put_text(prompt);
    const Line line = edit_line(screen, console);
    end_answer_line(screen);
    const numbers::FieldResult field = arithmetic.read_field(line.data(), 0);
    if (field.error == 0 && field.terminator == numbers::end_of_line) return field.value;
    refuse(screen, field.error);
  }
}

}  // namespace degcalc::input
