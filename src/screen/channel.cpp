// The standard output channel: error reports, "*Break*" and the closing prompt, outside
// character output and its colours.
#include "screen/text_screen.hpp"

namespace degcalc::screen {

void TextScreen::channel_write(std::string_view bytes) {
  if (!s_.stdout_console) {
    console_.write_stdout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return;
  }
  activate();
  for (char byte : bytes) channel_byte(static_cast<std::uint8_t>(byte));
  follow_cursor();
}

// As a teletype: carriage return and line feed move the cursor apart, the bell rings, and
// every other byte replaces the character of the cell at the cursor, keeping its colours.
void TextScreen::channel_byte(std::uint8_t byte) {
  switch (byte) {
    case 0x0D: s_.column = 1; return;
    case 0x0A: next_row(); return;
    case 0x07: console_.bell(); return;
    default: break;
  }
  if (s_.column > s_.width) {
    s_.column = 1;
    next_row();
  }
  Cell& cell = s_.cell(s_.row, s_.column);
  cell.character = byte;
  console_.write_cell(s_.row, s_.column, byte, cell.attribute);
  ++s_.column;
}

}  // namespace degcalc::screen
