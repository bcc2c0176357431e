// The text screen's geometry, activation, cursor, colours, clearing, scrolling and restore.
#include "screen/text_screen.hpp"

#include <algorithm>

#include "errors/run_error.hpp"

namespace degcalc::screen {
namespace {

// W and H from the console's size; any other size is shown as 80 x 25.
int screen_width(platform::Size size) { return size.columns == 40 ? 40 : 80; }
int screen_height(platform::Size size) { return size.rows == 43 || size.rows == 50 ? size.rows : 25; }

std::uint8_t attribute_of(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground >= 16 ? 0x80 : 0) | (background % 8) << 4 | foreground % 16);
}

}  // namespace

void TextScreen::set_up() {
  s_ = ScreenState{};
  s_.stdout_console = console_.stdout_is_console();
  s_.stdin_console = console_.stdin_is_console();
  if (console_.has_display()) {
    const platform::Size size = console_.display_size();
    s_.width = screen_width(size);
    s_.height = screen_height(size);
    // The shell may have left its cursor outside the W x H part of a larger terminal.
    const platform::Position start = console_.display_cursor();
    s_.row = std::clamp(start.row, 1, s_.height);
    s_.column = std::clamp(start.column, 1, s_.width);
    if (s_.row == s_.height) {
      s_.row = s_.height - 1;
      s_.scroll_once = true;
    }
  }
  told_ = {0, 0};
}

// The first touch of the display. The console starts from blank cells, as the model does.
void TextScreen::activate() {
  if (s_.activated) return;
  s_.activated = true;
  console_.activate(s_.width, s_.height);
  if (s_.scroll_once) {
    s_.scroll_once = false;
    scroll_text_window();
  }
  s_.cursor_shape = platform::CursorShape::hidden;
  console_.show_cursor(platform::CursorShape::hidden);
  told_ = {0, 0};
  follow_cursor();
}

void TextScreen::follow_cursor() {
  if (!s_.activated || (told_.row == s_.row && told_.column == s_.column)) return;
  told_ = {s_.row, s_.column};
  console_.place_cursor(s_.row, s_.column);
}

int TextScreen::output_column() const {
  return s_.stdout_console ? s_.column : static_cast<int>(s_.redirected_column);
}

// The bell goes through the system's console output, not character output: on a redirected
// standard output it lands in the file and the counted column does not move.
void TextScreen::bell() {
  if (s_.stdout_console) {
    console_.bell();
  } else {
    const std::uint8_t bel = 0x07;
    console_.write_stdout(&bel, 1);
  }
}

void TextScreen::show_cursor(platform::CursorShape shape) {
  activate();
  s_.cursor_shape = shape;
  console_.show_cursor(shape);
}

void TextScreen::hide_cursor() { show_cursor(platform::CursorShape::hidden); }

void TextScreen::set_edit_codes(bool on) {
  s_.edit_codes = on;
  s_.edit_prefix = false;
}

void TextScreen::place_cursor(int row, int column) {
  activate();
  s_.row = std::clamp(row, 1, s_.height);
  s_.column = std::clamp(column, 1, s_.width + 1);
  follow_cursor();
}

void TextScreen::blank_rows(int top, int bottom) {
  const Cell blank{0x20, s_.attribute};
  std::fill(&s_.cell(top, 1), &s_.cell(bottom, s_.width) + 1, blank);
  console_.clear_rows(top, bottom, s_.attribute);
}

// Only the text window moves; the last row keeps the key line.
void TextScreen::scroll_text_window() {
  const int bottom = s_.height - 1;
  std::copy(&s_.cell(2, 1), &s_.cell(bottom, s_.width) + 1, &s_.cell(1, 1));
  std::fill(&s_.cell(bottom, 1), &s_.cell(bottom, s_.width) + 1, Cell{0x20, s_.attribute});
  console_.scroll_up(1, bottom, s_.attribute);
  ++s_.scroll_count;
}

void TextScreen::clear_screen() {
  activate();
  blank_rows(1, s_.height - 1);
  if (s_.key_line_on) draw_key_line();
  else blank_rows(s_.height, s_.height);
  s_.row = 1;
  s_.column = 1;
  follow_cursor();
}

void TextScreen::colour(int foreground) { colour(foreground, s_.background); }

// Both numbers are checked before either changes, so an error leaves the colours as they were.
void TextScreen::colour(int foreground, int background) {
  activate();
  if (foreground < 0 || foreground > 31) errors::raise_error(errors::error_illegal_function_call);
  if (background < 0 || background > 15) errors::raise_error(errors::error_illegal_function_call);
  s_.foreground = foreground;
  s_.background = background;
  s_.attribute = attribute_of(foreground, background);
}

// The last screen stays; only the key line goes. The terminal's modes are handed back even
// when the display was never touched.
void TextScreen::restore() {
  if (s_.activated) {
    if (s_.key_line_on) {
      s_.key_line_on = false;
      blank_rows(s_.height, s_.height);
    }
    told_ = {s_.row, s_.column};
    console_.place_cursor(s_.row, s_.column);
  }
  console_.restore();
}

}  // namespace degcalc::screen
