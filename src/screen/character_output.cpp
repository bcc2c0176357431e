// Character output: the destination of each byte, the control bytes and edit codes on the
// screen, redirected standard output, text output with its one-pass path, and the line end.
#include <algorithm>
#include <array>

#include "screen/control_bytes.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::screen {
namespace {

constexpr bool is_tab_stop(long column) { return (column - 1) % tab_width == 0; }

}  // namespace

TextScreen::Destination TextScreen::destination() const {
  if (state_.stdout_console) return Destination::screen;
  if (!state_.echo) return Destination::standard_output;
  return state_.stdin_console ? Destination::screen : Destination::nowhere;
}

void TextScreen::put(std::uint8_t byte) {
  output(byte);
  follow_cursor();
}

void TextScreen::put_text(std::string_view text) {
  put_text(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void TextScreen::put_text(std::span<const std::uint8_t> text) {
  if (text.empty()) return;
  if (!fast_text(text))
    for (std::uint8_t byte : text) output(byte);
  follow_cursor();
}

void TextScreen::line_end() { put(carriage_return); }

void TextScreen::output(std::uint8_t byte) {
  switch (destination()) {
    case Destination::screen:
      activate();
      if (state_.edit_codes) edit_code_byte(byte);
      else screen_byte(byte);
      break;
    case Destination::standard_output: redirected_byte(byte); break;
    case Destination::nowhere: break;
  }
}

// Control bytes: the bytes below 0x20 with an action of their own, on the screen and as edit
// codes alike, except that backspace and the key line act only as edit codes. Every other
// byte is a glyph on the screen (0x08 among them) and does nothing as an edit code.
bool TextScreen::control_action(std::uint8_t byte, bool as_edit_code) {
  struct Control {
    Action act = nullptr;
    bool edit_code_only = false;
  };
  static constexpr auto controls = [] {
    std::array<Control, first_glyph> table{};
    table[bell_byte] = {&TextScreen::bell_action};
    table[backspace_byte] = {&TextScreen::backspace, true};
    table[tab_byte] = {&TextScreen::tab};
    table[line_feed] = {&TextScreen::line_end_action};
    table[home_byte] = {&TextScreen::home};
    table[clear_byte] = {&TextScreen::clear_action};
    table[carriage_return] = {&TextScreen::line_end_action};
    table[key_line_byte] = {&TextScreen::key_line_action, true};
    table[cursor_right_byte] = {&TextScreen::cursor_right};
    table[cursor_left_byte] = {&TextScreen::cursor_left};
    table[cursor_up_byte] = {&TextScreen::cursor_up};
    table[cursor_down_byte] = {&TextScreen::cursor_down};
    return table;
  }();
  if (byte >= controls.size()) return false;
  const Control& control = controls[byte];
  if (!control.act || (control.edit_code_only && !as_edit_code)) return false;
  (this->*control.act)();
  return true;
}

void TextScreen::screen_byte(std::uint8_t byte) {
  if (!control_action(byte, false)) glyph(byte);
}

// While a line is edited every byte is a glyph except the line end and the 0xFF prefix,
// which turns the byte after it into an action code (0xFF 0xFF is the glyph 0xFF).
void TextScreen::edit_code_byte(std::uint8_t byte) {
  if (state_.edit_prefix) {
    state_.edit_prefix = false;
    if (byte == edit_prefix_byte) glyph(byte);
    else edit_code(byte);
  } else if (byte == edit_prefix_byte) {
    state_.edit_prefix = true;
  } else if (byte == carriage_return) {
    screen_line_end();
  } else {
    glyph(byte);
  }
}

void TextScreen::edit_code(std::uint8_t code) { control_action(code, true); }

// Nothing acts on standard output: bytes go out as they are, except the line end, and only
// the counted column follows them.
void TextScreen::redirected_byte(std::uint8_t byte) {
  if (state_.edit_codes) {
    if (state_.edit_prefix) {
      state_.edit_prefix = false;
    } else if (byte == edit_prefix_byte) {
      state_.edit_prefix = true;
      return;
    }
  }
  unsigned& column = state_.redirected_column;
  if (byte == carriage_return || byte == line_feed) {
    static constexpr std::uint8_t crlf[] = {carriage_return, line_feed};
    console_.write_stdout(crlf, 2);
  } else {
    console_.write_stdout(&byte, 1);
  }
  if (byte == carriage_return || byte == line_feed || byte == home_byte || byte == clear_byte) column = 1;
  else if (byte == tab_byte) column = std::min(redirected_column_limit, (column - 1) / tab_width * tab_width + tab_width + 1);
  else column = std::min(redirected_column_limit, column + 1);
}

// A text of glyphs that fits in the rest of the row is stored in one pass; the result is the
// same as writing it byte by byte.
bool TextScreen::fast_text(std::span<const std::uint8_t> text) {
  if (!state_.stdout_console || state_.edit_codes) return false;
  if (static_cast<std::size_t>(state_.column - 1) + text.size() > static_cast<std::size_t>(state_.width)) return false;
  if (std::any_of(text.begin(), text.end(), [](std::uint8_t byte) { return byte < first_glyph; })) return false;
  activate();
  Cell* cell = &state_.cell(state_.row, state_.column);
  for (std::size_t i = 0; i < text.size(); ++i) cell[i] = {text[i], state_.attribute};
  state_.column += static_cast<int>(text.size());
  return true;
}

// A glyph in pending wrap first starts the next row.
void TextScreen::glyph(std::uint8_t byte) {
  if (state_.column > state_.width) screen_line_end();
  state_.cell(state_.row, state_.column) = {byte, state_.attribute};
  ++state_.column;
}

void TextScreen::screen_line_end() {
  state_.column = 1;
  next_row();
}

// No line end lands on the last row: from there, as from the bottom of the text window, the
// window scrolls and the cursor stays on its bottom row.
void TextScreen::next_row() {
  const int bottom = state_.height - 1;
  if (state_.row >= bottom) {
    state_.row = bottom;
    scroll_text_window();
  } else {
    ++state_.row;
  }
}

// At least one blank, then on to the next column of the form 8k + 1.
void TextScreen::tab() {
  do glyph(blank);
  while (!is_tab_stop(state_.column));
}

void TextScreen::home() {
  state_.row = 1;
  state_.column = 1;
}

void TextScreen::cursor_right() {
  if (state_.column + 1 <= state_.width) {
    ++state_.column;
  } else if (state_.row < state_.height - 1) {
    ++state_.row;
    state_.column = 1;
  }
}

void TextScreen::cursor_left() {
  if (state_.column > 1) {
    --state_.column;
  } else if (state_.row > 1 && state_.row <= state_.height - 1) {
    --state_.row;
    state_.column = state_.width;
  }
}

// A move up or down ends a pending wrap: the cursor lands on column W of the new row.
void TextScreen::cursor_up() {
  if (state_.row > 1 && state_.row <= state_.height - 1) {
    --state_.row;
    state_.column = std::min(state_.column, state_.width);
  }
}

void TextScreen::cursor_down() {
  if (state_.row < state_.height - 1) {
    ++state_.row;
    state_.column = std::min(state_.column, state_.width);
  }
}

void TextScreen::backspace() {
  if (state_.column <= 1) return;
  --state_.column;
  state_.cell(state_.row, state_.column) = {blank, state_.attribute};
}

}  // namespace degcalc::screen
