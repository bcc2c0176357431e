// The key line: the function-key numbers on the last row, eight columns per key.
#include "screen/text_screen.hpp"

namespace degcalc::screen {

void TextScreen::toggle_key_line() {
  s_.key_line_on = !s_.key_line_on;
  refresh_key_line();
}

void TextScreen::refresh_key_line() {
  activate();
  if (s_.key_line_on) draw_key_line();
  else blank_rows(s_.height, s_.height);
  follow_cursor();
}

// Key k takes columns 8(k - 1) + 1 to 8k: its number, then blanks for its (empty) text and
// the gap. The cells go where the line being edited goes; with the echo off they go to the
// screen too, never to standard output, since clearing writes nothing there.
void TextScreen::draw_key_line() {
  if (destination() == Destination::nowhere) return;
  const int row = s_.row;
  const int column = s_.column;
  s_.row = s_.height;
  s_.column = 1;
  for (int key = 1; key <= s_.width / 8; ++key) {
    if (key >= 10) glyph(static_cast<std::uint8_t>('0' + key / 10));
    glyph(static_cast<std::uint8_t>('0' + key % 10));
    while (s_.column <= key * 8) glyph(0x20);
  }
  s_.row = row;
  s_.column = column;
}

}  // namespace degcalc::screen
