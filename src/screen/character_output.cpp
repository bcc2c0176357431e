// Character output: the destination of each byte, the control bytes and edit codes on the
// screen, redirected standard output, text output with its one-pass path, and the line end.
#include <algorithm>
#include <array>

#include "screen/text_screen.hpp"

namespace degcalc::screen {
namespace {

inline constexpr std::uint8_t carriage_return = 0x0D;
inline constexpr std::uint8_t line_feed = 0x0A;
inline constexpr std::uint8_t edit_prefix_byte = 0xFF;

constexpr bool is_tab_stop(long column) { return (column - 1) % 8 == 0; }

}  // namespace

TextScreen::Destination TextScreen::destination() const {
  if (s_.stdout_console) return Destination::screen;
  if (!s_.echo) return Destination::standard_output;
  return s_.stdin_console ? Destination::screen : Destination::nowhere;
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
      if (s_.edit_codes) edit_code_byte(byte);
      else screen_byte(byte);
      break;
    case Destination::standard_output: redirected_byte(byte); break;
    case Destination::nowhere: break;
  }
}

// Bytes below 0x20 with an action of their own; the rest are glyphs (0x08 among them).
void TextScreen::screen_byte(std::uint8_t byte) {
  static constexpr auto actions = [] {
    std::array<Action, 0x20> table{};
    table[0x07] = &TextScreen::bell_action;
    table[0x09] = &TextScreen::tab;
    table[0x0A] = &TextScreen::line_end_action;
    table[0x0B] = &TextScreen::home;
    table[0x0C] = &TextScreen::clear_action;
    table[0x0D] = &TextScreen::line_end_action;
    table[0x1C] = &TextScreen::cursor_right;
    table[0x1D] = &TextScreen::cursor_left;
    table[0x1E] = &TextScreen::cursor_up;
    table[0x1F] = &TextScreen::cursor_down;
    return table;
  }();
  if (byte < actions.size() && actions[byte]) (this->*actions[byte])();
  else glyph(byte);
}

// While a line is edited every byte is a glyph except the line end and the 0xFF prefix,
// which turns the byte after it into an action code (0xFF 0xFF is the glyph 0xFF).
void TextScreen::edit_code_byte(std::uint8_t byte) {
  if (s_.edit_prefix) {
    s_.edit_prefix = false;
    if (byte == edit_prefix_byte) glyph(byte);
    else edit_code(byte);
  } else if (byte == edit_prefix_byte) {
    s_.edit_prefix = true;
  } else if (byte == carriage_return) {
    screen_line_end();
  } else {
    glyph(byte);
  }
}

void TextScreen::edit_code(std::uint8_t code) {
  static constexpr auto actions = [] {
    std::array<Action, 0x20> table{};
    table[7] = &TextScreen::bell_action;
    table[8] = &TextScreen::backspace;
    table[9] = &TextScreen::tab;
    table[10] = &TextScreen::line_end_action;
    table[11] = &TextScreen::home;
    table[12] = &TextScreen::clear_action;
    table[13] = &TextScreen::line_end_action;
    table[21] = &TextScreen::key_line_action;
    table[28] = &TextScreen::cursor_right;
    table[29] = &TextScreen::cursor_left;
    table[30] = &TextScreen::cursor_up;
    table[31] = &TextScreen::cursor_down;
    return table;
  }();
  if (code < actions.size() && actions[code]) (this->*actions[code])();
}

// Nothing acts on standard output: bytes go out as they are, except the line end, and only
// the counted column follows them.
void TextScreen::redirected_byte(std::uint8_t byte) {
  if (s_.edit_codes) {
    if (s_.edit_prefix) {
      s_.edit_prefix = false;
    } else if (byte == edit_prefix_byte) {
      s_.edit_prefix = true;
      return;
    }
  }
  unsigned& column = s_.redirected_column;
  if (byte == carriage_return || byte == line_feed) {
    static constexpr std::uint8_t crlf[] = {carriage_return, line_feed};
    console_.write_stdout(crlf, 2);
  } else {
    console_.write_stdout(&byte, 1);
  }
  if (byte == carriage_return || byte == line_feed || byte == 0x0B || byte == 0x0C) column = 1;
  else if (byte == 0x09) column = std::min(redirected_column_limit, (column - 1) / 8 * 8 + 9);
  else column = std::min(redirected_column_limit, column + 1);
}

// A text of glyphs that fits in the rest of the row is stored in one pass; the result is the
// same as writing it byte by byte.
bool TextScreen::fast_text(std::span<const std::uint8_t> text) {
  if (!s_.stdout_console || s_.edit_codes) return false;
  if (static_cast<std::size_t>(s_.column - 1) + text.size() > static_cast<std::size_t>(s_.width)) return false;
  if (std::any_of(text.begin(), text.end(), [](std::uint8_t byte) { return byte < 0x20; })) return false;
  activate();
  Cell* cell = &s_.cell(s_.row, s_.column);
  for (std::size_t i = 0; i < text.size(); ++i) {
    cell[i] = {text[i], s_.attribute};
    console_.write_cell(s_.row, s_.column + static_cast<int>(i), text[i], s_.attribute);
  }
  s_.column += static_cast<int>(text.size());
  return true;
}

// A glyph in pending wrap first starts the next row.
void TextScreen::glyph(std::uint8_t byte) {
  if (s_.column > s_.width) screen_line_end();
  s_.cell(s_.row, s_.column) = {byte, s_.attribute};
  console_.write_cell(s_.row, s_.column, byte, s_.attribute);
  ++s_.column;
}

void TextScreen::screen_line_end() {
  s_.column = 1;
  next_row();
}

// No line end lands on the last row: from there, as from the bottom of the text window, the
// window scrolls and the cursor stays on its bottom row.
void TextScreen::next_row() {
  const int bottom = s_.height - 1;
  if (s_.row >= bottom) {
    s_.row = bottom;
    scroll_text_window();
  } else {
    ++s_.row;
  }
}

// At least one blank, then on to the next column of the form 8k + 1.
void TextScreen::tab() {
  do glyph(0x20);
  while (!is_tab_stop(s_.column));
}

void TextScreen::home() {
  s_.row = 1;
  s_.column = 1;
}

void TextScreen::cursor_right() {
  if (s_.column + 1 <= s_.width) {
    ++s_.column;
  } else if (s_.row < s_.height - 1) {
    ++s_.row;
    s_.column = 1;
  }
}

void TextScreen::cursor_left() {
  if (s_.column > 1) {
    --s_.column;
  } else if (s_.row > 1 && s_.row <= s_.height - 1) {
    --s_.row;
    s_.column = s_.width;
  }
}

// A move up or down ends a pending wrap: the cursor lands on column W of the new row.
void TextScreen::cursor_up() {
  if (s_.row > 1 && s_.row <= s_.height - 1) {
    --s_.row;
    s_.column = std::min(s_.column, s_.width);
  }
}

void TextScreen::cursor_down() {
  if (s_.row < s_.height - 1) {
    ++s_.row;
    s_.column = std::min(s_.column, s_.width);
  }
}

void TextScreen::backspace() {
  if (s_.column <= 1) return;
  --s_.column;
  s_.cell(s_.row, s_.column) = {0x20, s_.attribute};
  console_.write_cell(s_.row, s_.column, 0x20, s_.attribute);
}

}  // namespace degcalc::screen
