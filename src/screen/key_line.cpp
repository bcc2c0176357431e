// The key line: the function-key numbers on the last row, eight columns per key.
#include "screen/control_bytes.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::screen {
namespace {

constexpr int columns_per_key = 8;

}  // namespace

void TextScreen::toggle_key_line() {
  state_.key_line_on = !state_.key_line_on;
  refresh_key_line();
}

void TextScreen::refresh_key_line() {
  activate();
  if (state_.key_line_on) draw_key_line();
  else blank_rows(state_.height, state_.height);
  follow_cursor();
}

// Key k takes columns 8(k - 1) + 1 to 8k: its number, then blanks for its (empty) text and
// the gap. The cells go where the line being edited goes; with the echo off they go to the
// screen too, never to standard output, since clearing writes nothing there.
void TextScreen::draw_key_line() {
  if (destination() == Destination::nowhere) return;
  const int row = state_.row;
  const int column = state_.column;
  state_.row = state_.height;
  state_.column = 1;
  for (int key = 1; key <= state_.width / columns_per_key; ++key) {
    if (key >= 10) glyph(static_cast<std::uint8_t>('0' + key / 10));
    glyph(static_cast<std::uint8_t>('0' + key % 10));
    while (state_.column <= key * columns_per_key) glyph(blank);
  }
  state_.row = row;
  state_.column = column;
}

}  // namespace degcalc::screen
