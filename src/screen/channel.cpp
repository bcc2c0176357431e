// The standard output channel: error reports, "*Break*" and the closing prompt, outside
// character output and its colours.
#include "screen/control_bytes.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::screen {

void TextScreen::channel_write(std::string_view bytes) {
  if (!state_.stdout_console) {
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
    case carriage_return: state_.column = 1; return;
    case line_feed: next_row(); return;
    case bell_byte: console_.bell(); return;
    default: break;
  }
  if (state_.column > state_.width) screen_line_end();
  state_.cell(state_.row, state_.column).character = byte;
  ++state_.column;
}

}  // namespace degcalc::screen
