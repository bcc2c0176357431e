// The line editor's loop (keys become editing codes, codes are carried out), the Commands
// table and the placing of pending characters.
#include "input/line_editor.hpp"

#include <algorithm>

#include "errors/run_error.hpp"

namespace degcalc::input {
namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::size_t tab_width = 8;

// Letters and digits for the word commands: unaccented ASCII only, so é or ñ separates words.
bool in_word(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

const LineEditor::Command LineEditor::command_table[] = {
    {commands::word_left, true, &LineEditor::word_left},
    {commands::break_key, true, &LineEditor::break_key},
    {commands::erase_to_end, true, &LineEditor::erase_to_end},
    {commands::word_right, true, &LineEditor::word_right},
    {commands::line_feed, true, &LineEditor::line_feed},
    {commands::home, true, &LineEditor::home},
    {commands::enter, true, &LineEditor::enter},
    {commands::end, true, &LineEditor::end},
    {commands::erase_line, true, &LineEditor::erase_line},
    {commands::right, true, &LineEditor::right},
    {commands::left, true, &LineEditor::left},
    {commands::backspace, false, &LineEditor::backspace},
    {commands::tab, false, &LineEditor::tab},
    {commands::insert, false, &LineEditor::switch_mode},
    {commands::key_line, false, &LineEditor::key_line},
    {commands::delete_key, false, &LineEditor::delete_character},
};

Line edit_line(screen::TextScreen& screen, platform::Console& console) {
  return LineEditor(screen, console).edit();
}

LineEditor::LineEditor(screen::TextScreen& screen, platform::Console& console)
    : screen_(screen),
      console_(console),
      stdin_console_(screen.state().stdin_console),
      stdout_console_(screen.state().stdout_console),
      view_(screen, stdin_console_ || stdout_console_) {}

Line LineEditor::edit() {
  line_ = LineState{};
  // While a line is edited it goes to the screen even when standard output is redirected,
  // and control bytes in it show as their glyphs.
  echo_.emplace(screen_, true);
  view_.start(line_);
  // Pending characters are placed once no key is waiting. The question is asked before every
  // key, pending characters or not: the Windows console's answer gathers its input events, and
  // without that look before the wait, wine's console never showed the next prompt.
  while (!line_.done) {
    if (stdin_console_ && !console_.key_waiting()) place_pending();
    carry_out(next_code());
  }
  echo_.reset();
  return line_.finished();
}

// The cursor shows only while the editor waits, in the shape of the mode.
EditCode LineEditor::next_code() {
  if (view_.shown())
    screen_.show_cursor(line_.mode == Mode::insert ? platform::CursorShape::insert
                                                   : platform::CursorShape::normal);
  if (stdin_console_) {
    const platform::Key key = console_.next_key();
    screen_.hide_cursor();
    return key_code(key);
  }
  return next_byte_code();
}

EditCode LineEditor::next_byte_code() {
  if (view_.shown()) console_.flush();  // a pipe may keep us waiting: show what was placed
  const platform::StdinByte input = console_.read_stdin();
  if (view_.shown()) screen_.hide_cursor();
  switch (input.status) {
    case platform::StdinByte::byte: return byte_code(input.value);
    case platform::StdinByte::end: leave_unfinished(errors::error_input_past_end);
    case platform::StdinByte::failure: leave_unfinished(errors::error_device_io);
  }
  leave_unfinished(errors::error_device_io);
}

void LineEditor::carry_out(EditCode code) {
  switch (code.kind) {
    case EditKind::character: add_pending(code.value); break;
    case EditKind::function_key: type_function_key(code.value); break;
    case EditKind::refused:
      place_pending();
      beep();
      break;
    case EditKind::command:
      place_pending();
      carry_out_command(code.value);
      break;
    case EditKind::nothing: break;
  }
}

void LineEditor::carry_out_command(std::uint8_t number) {
  const auto* command = std::find_if(std::begin(command_table), std::end(command_table),
                                     [number](const Command& c) { return c.number == number; });
  if (command == std::end(command_table)) return beep();
  if (command->insert_off) line_.mode = Mode::overwrite;
  (this->*command->act)();
}

// A function key types its text as if its characters were typed one by one.
void LineEditor::type_function_key(std::uint8_t number) {
  for (const char c : function_key_texts[number - 1u]) add_pending(static_cast<std::uint8_t>(c));
}

void LineEditor::beep() { screen_.bell(); }

// End of input, or a failing read: the unfinished line (pending characters included) is
// given up and the error ends the run (and the echo with it). The cursor goes behind the
// text first, so the report starts after it, and as for the break key it moves while the
// echo is still on.
void LineEditor::leave_unfinished(std::uint16_t error) {
  view_.go_to_end(line_);
  errors::raise_error(error);
}

// Pending characters ---------------------------------------------------------------------

void LineEditor::add_pending(std::uint8_t character) {
  if (line_.pending_count == pending_capacity) place_pending();
  line_.pending[line_.pending_count++] = character;
}

void LineEditor::place_pending() {
  const std::size_t n = line_.pending_count;
  line_.pending_count = 0;
  place({line_.pending.data(), n});
}

// A group is placed whole or not at all: one that would take the line past 255 characters
// beeps and changes nothing, not even the characters it would only have replaced.
void LineEditor::place(std::span<const std::uint8_t> group) {
  const std::size_t n = group.size();
  if (n == 0) return;
  const Redraw redraw = line_.redraw_from(line_.cursor);
  const std::size_t c = line_.cursor;
  const std::size_t new_length =
      line_.mode == Mode::insert ? line_.length + n : std::max(line_.length, c + n);
  if (new_length > line_capacity) return beep();
  if (line_.mode == Mode::insert)
    std::copy_backward(line_.bytes.begin() + c, line_.bytes.begin() + line_.length,
                       line_.bytes.begin() + line_.length + n);
  std::copy(group.begin(), group.end(), line_.bytes.begin() + c);
  line_.set_length(new_length);
  line_.cursor = c + n;
  view_.update(line_, redraw);
}

// Removes the character at index; the rest closes up and the cursor stands on index.
void LineEditor::remove_at(std::size_t index) {
  const Redraw redraw = line_.redraw_from(index);
  std::copy(line_.bytes.begin() + index + 1, line_.bytes.begin() + line_.length,
            line_.bytes.begin() + index);
  line_.set_length(line_.length - 1);
  line_.cursor = index;
  view_.update(line_, redraw);
}

// Commands -------------------------------------------------------------------------------

void LineEditor::word_left() {
  std::size_t c = line_.cursor;
  while (c > 0 && !in_word(line_.at(c - 1))) --c;
  while (c > 0 && in_word(line_.at(c - 1))) --c;
  line_.cursor = c;
  view_.move_back_to(c);
}

void LineEditor::word_right() {
  while (line_.cursor < line_.length && in_word(line_.at(line_.cursor))) right();
  while (line_.cursor < line_.length && !in_word(line_.at(line_.cursor))) right();
}

// The cursor goes behind the typed text, where "*Break*" will follow it. It moves while the
// echo is still on, so the rest of the line is written again where the line is shown and
// never into redirected standard output; the break stop then ends the echo.
void LineEditor::break_key() {
  end();
  errors::break_stop();
}

void LineEditor::erase_to_end() {
  const Redraw redraw = line_.redraw_from(line_.cursor);
  line_.set_length(line_.cursor);
  view_.update(line_, redraw);
}

void LineEditor::line_feed() {}

void LineEditor::home() {
  line_.cursor = 0;
  view_.move_back_to(0);
}

// The cursor goes behind the line on the screen, so that the line end that follows starts
// below the whole line; with standard output redirected the line then goes there once.
void LineEditor::enter() {
  end();
  echo_->end_echo();
  if (!stdout_console_)
    for (std::size_t i = 0; i < line_.length; ++i) put_line_character(screen_, line_.at(i));
  line_.done = true;
}

void LineEditor::end() {
  line_.cursor = line_.length;
  view_.go_to_end(line_);
}

void LineEditor::erase_line() {
  const Redraw redraw = line_.redraw_from(0);
  line_.set_length(0);
  line_.cursor = 0;
  view_.update(line_, redraw);
}

// At the end of the line Right types a blank, as the space bar would.
void LineEditor::right() {
  if (line_.cursor == line_.length) {
    const std::uint8_t space = blank;
    return place({&space, 1});
  }
  ++line_.cursor;
  view_.step_right(line_);
}

void LineEditor::left() {
  if (line_.cursor == 0) return;
  --line_.cursor;
  view_.move_back_to(line_.cursor);
}

// At the start of the line Backspace removes the character under the cursor instead.
void LineEditor::backspace() {
  if (line_.cursor > 0) return remove_at(line_.cursor - 1);
  delete_character();
}

// Tab stops count from the line's first character, not from the screen's first column.
void LineEditor::tab() {
  std::array<std::uint8_t, tab_width> blanks;
  blanks.fill(blank);
  place({blanks.data(), tab_width - line_.cursor % tab_width});
}

void LineEditor::switch_mode() {
  line_.mode = line_.mode == Mode::insert ? Mode::overwrite : Mode::insert;
}

void LineEditor::key_line() { screen_.toggle_key_line(); }

void LineEditor::delete_character() {
  if (line_.cursor < line_.length) remove_at(line_.cursor);
}

}  // namespace degcalc::input
