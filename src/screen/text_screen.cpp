// The text screen's geometry, activation, cursor, colours, clearing, scrolling and restore.
#include "screen/text_screen.hpp"

#include <algorithm>

#include "errors/run_error.hpp"
#include "screen/control_bytes.hpp"

namespace degcalc::screen {
namespace {

// W and H from the console's size; any other size is shown as 80 x 25.
int screen_width(platform::Size size) { return size.columns == 40 ? 40 : max_columns; }
int screen_height(platform::Size size) {
  return size.rows == 43 || size.rows == max_rows ? size.rows : 25;
}

// Colour numbers 0 to 15 are the sixteen colours, 16 to 31 the same colours blinking; a
// background is one of the eight dark colours (8 to 15 show as 0 to 7).
constexpr int colour_count = 16;
constexpr int highest_foreground = 31;
constexpr int highest_background = 15;
constexpr int background_colours = 8;
constexpr std::uint8_t blink_bit = 0x80;
constexpr int background_shift = 4;

std::uint8_t attribute_of(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground >= colour_count ? blink_bit : 0) |
                                   (background % background_colours) << background_shift |
                                   foreground % colour_count);
}

}  // namespace

void TextScreen::set_up() {
  state_ = ScreenState{};
  state_.stdout_console = console_.stdout_is_console();
  state_.stdin_console = console_.stdin_is_console();
  if (console_.has_display()) {
    const platform::Size size = console_.display_size();
    state_.width = screen_width(size);
    state_.height = screen_height(size);
    // The shell may have left its cursor outside the W x H part of a larger terminal.
    const platform::Position start = console_.display_cursor();
    state_.row = std::clamp(start.row, 1, state_.height);
    state_.column = std::clamp(start.column, 1, state_.width);
    if (state_.row == state_.height) {
      state_.row = state_.height - 1;
      state_.scroll_once = true;
    }
  }
  console_cursor_ = {0, 0};
}

// The first touch of the display. The console starts from blank cells, as the model does.
void TextScreen::activate() {
  if (state_.activated) return;
  state_.activated = true;
  console_.activate(state_.screen_cells());
  if (state_.scroll_once) {
    state_.scroll_once = false;
    scroll_text_window();
  }
  state_.cursor_shape = platform::CursorShape::hidden;
  console_.show_cursor(platform::CursorShape::hidden);
  console_cursor_ = {0, 0};
  follow_cursor();
}

void TextScreen::follow_cursor() {
  if (!state_.activated || (console_cursor_.row == state_.row && console_cursor_.column == state_.column)) return;
  console_cursor_ = {state_.row, state_.column};
  console_.place_cursor(state_.row, state_.column);
}

int TextScreen::output_column() const {
  return state_.stdout_console ? state_.column : static_cast<int>(state_.redirected_column);
}

// The bell goes through the system's console output, not character output: on a redirected
// standard output it lands in the file and the counted column does not move.
void TextScreen::bell() {
  if (state_.stdout_console) {
    console_.bell();
  } else {
    console_.write_stdout(&bell_byte, 1);
  }
}

void TextScreen::show_cursor(platform::CursorShape shape) {
  activate();
  state_.cursor_shape = shape;
  console_.show_cursor(shape);
}

void TextScreen::hide_cursor() { show_cursor(platform::CursorShape::hidden); }

void TextScreen::set_edit_codes(bool on) {
  state_.edit_codes = on;
  state_.edit_prefix = false;
}

void TextScreen::place_cursor(int row, int column) {
  activate();
  state_.row = std::clamp(row, 1, state_.height);
  state_.column = std::clamp(column, 1, state_.width + 1);
  follow_cursor();
}

void TextScreen::blank_rows(int top, int bottom) {
  const Cell blank_cell{blank, state_.attribute};
  std::fill(&state_.cell(top, 1), &state_.cell(bottom, state_.width) + 1, blank_cell);
  state_.rows_changed(top, bottom);
}

// Only the text window moves; the last row keeps the key line.
void TextScreen::scroll_text_window() {
  const int bottom = state_.height - 1;
  std::copy(&state_.cell(2, 1), &state_.cell(bottom, state_.width) + 1, &state_.cell(1, 1));
  std::fill(&state_.cell(bottom, 1), &state_.cell(bottom, state_.width) + 1, Cell{blank, state_.attribute});
  state_.rows_changed(1, bottom);
  console_.scrolled(1, bottom);
  ++state_.scroll_count;
}

void TextScreen::clear_screen() {
  activate();
  blank_rows(1, state_.height - 1);
  if (state_.key_line_on) draw_key_line();
  else blank_rows(state_.height, state_.height);
  state_.row = 1;
  state_.column = 1;
  follow_cursor();
}

void TextScreen::colour(int foreground) { colour(foreground, state_.background); }

// Both numbers are checked before either changes, so an error leaves the colours as they were.
void TextScreen::colour(int foreground, int background) {
  activate();
  if (foreground < 0 || foreground > highest_foreground) errors::raise_error(errors::error_illegal_function_call);
  if (background < 0 || background > highest_background) errors::raise_error(errors::error_illegal_function_call);
  state_.foreground = foreground;
  state_.background = background;
  state_.attribute = attribute_of(foreground, background);
}

// The last screen stays; only the key line goes. The terminal's modes are handed back even
// when the display was never touched.
void TextScreen::restore() {
  if (state_.activated) {
    if (state_.key_line_on) {
      state_.key_line_on = false;
      blank_rows(state_.height, state_.height);
    }
    console_cursor_ = {state_.row, state_.column};
    console_.place_cursor(state_.row, state_.column);
  }
  console_.restore();
}

}  // namespace degcalc::screen
