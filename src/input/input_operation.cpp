// Begin, store and end of the input operation, with its error trap around the field reader.
#include "input/input_operation.hpp"

#include <algorithm>
#include <stdexcept>

#include "input/line_editor.hpp"
#include "errors/run_error.hpp"
#include "errors/message_table.hpp"

namespace degcalc::input {
namespace {

constexpr std::uint8_t field_separator = ',';
constexpr std::uint8_t end_of_line = 0;  // the field reader's terminator at the line's end

// The error trap: while the field reader runs, a run-time error it raises comes back here
// as a refusal with the error's code instead of ending the run. The reader itself hands its
// error (6 or 13) back in the result, which is taken over the same way without a throw.
struct Conversion {
  numbers::FieldResult field;
  std::uint16_t trapped_error = 0;
};

Conversion read_field_trapped(const numbers::Arithmetic& arithmetic, const Line& line,
                              std::size_t position) {
  numbers::FieldResult field;
  try {
    field = arithmetic.read_field(line.data(), position);
  } catch (const errors::RunError& error) {
    return {{}, error.code};
  }
  return {field, static_cast<std::uint16_t>(field.error)};
}

}  // namespace

void InputOperation::begin(const InputRequest& request) {
  if (std::any_of(request.targets.begin(), request.targets.end(),
                  [](TargetType t) { return t != TargetType::single; }))
    throw std::invalid_argument("input request: only Single targets are read");
  const screen::ScreenState& s = screen_.state();
  for (;;) {
    screen_.put_text(request.prompt);
    if ((request.options & option_no_question_mark) == 0) screen_.put_text("? ");
    const Line line = edit_line(screen_, console_);
    if ((request.options & option_no_line_end) == 0) {
      screen_.line_end();
      // That line end went to standard output; the screen's cursor must leave the typed
      // line too, and the echo state reaches the screen while standard input is the console.
      if (!s.stdout_console && s.stdin_console) {
        screen_.set_echo(true);
        screen_.line_end();
        screen_.set_echo(false);
      }
    }
    if (convert(line, request.targets)) return;
  }
}

// Fills the value list from the line, or refuses the line and leaves the list empty.
bool InputOperation::convert(const Line& line, std::span<const TargetType> targets) {
  value_count_ = 0;
  next_value_ = 0;
  std::size_t position = 0;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const Conversion c = read_field_trapped(arithmetic_, line, position);
    if (c.trapped_error != 0) {
      screen_.line_end();
      screen_.put_text(errors::message_for_error(c.trapped_error));
      refuse();
      return false;
    }
    const bool last = t + 1 == targets.size();
    if (c.field.terminator != (last ? end_of_line : field_separator)) {
      refuse();
      return false;
    }
    if (value_count_ == max_values) {  // more targets than any line can hold fields
      refuse();
      return false;
    }
    values_[value_count_++] = c.field.value;
    position = c.field.next;
  }
  return true;
}

void InputOperation::refuse() {
  value_count_ = 0;
  screen_.line_end();
  screen_.put_text(*errors::look_up_message(errors::message_redo_from_start));
  screen_.line_end();
}

void InputOperation::store(float& target) {
  if (next_value_ >= value_count_) throw std::logic_error("input: more targets than values");
  target = values_[next_value_++];
}

void InputOperation::end() {
  value_count_ = 0;
  next_value_ = 0;
}

float input_single(screen::TextScreen& screen, platform::Console& console,
                   const numbers::Arithmetic& arithmetic, std::string_view prompt) {
  static constexpr TargetType one_single[] = {TargetType::single};
  InputOperation operation(screen, console, arithmetic);
  operation.begin({prompt, option_no_question_mark, one_single});
  float value = 0.0f;
  operation.store(value);
  operation.end();
  return value;
}

}  // namespace degcalc::input
