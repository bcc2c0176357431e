// The text screen: W x H cells with attributes, a cursor with pending wrap, the text window
// (rows 1 to H-1) that scrolls and the last row that does not, and character output, which
// sends each byte to the screen, to redirected standard output, or nowhere.
//
// The cells here are the truth and the only grid: the console (platform/) reads them when it
// brings the display up to date, and is told only of the cursor, the cursor's shape and the
// scrolls (which a terminal can do for fewer bytes). screen/ never writes escape sequences.
//
// The key line lives here too: it is plain drawing on the last row, and the clear-screen
// operation must redraw it, so the line editor only switches it (toggle_key_line).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/console.hpp"

namespace degcalc::screen {

inline constexpr int max_columns = 80;
inline constexpr int max_rows = 50;
inline constexpr unsigned redirected_column_limit = 0x7FFFFFFF;

using platform::Cell;

// The screen state, one record for the whole run.
struct ScreenState {
  int width = 80;   // W: 40 or 80
  int height = 25;  // H: 25, 43 or 50
  std::array<Cell, max_columns * max_rows> cells{};  // row-major, (row-1)*width + (column-1)
  // Raised for a row by every write access to its cells (cell(), rows_changed()), so that the
  // console compares only the rows that may have changed.
  std::array<std::uint32_t, max_rows> row_versions{};
  int row = 1;
  int column = 1;  // width + 1 is the pending wrap
  int foreground = 7;
  int background = 0;
  std::uint8_t attribute = 0x07;
  bool stdout_console = true;
  bool stdin_console = true;
  // Counted without limit (up to redirected_column_limit, where it stays): a line longer than
  // 255 bytes keeps its true column, so the fit rule still moves the next item to a new line.
  unsigned redirected_column = 1;
  bool echo = false;
  bool edit_codes = false;
  bool edit_prefix = false;  // a 0xFF prefix is waiting for its code
  bool activated = false;
  bool scroll_once = false;
  bool key_line_on = false;
  platform::CursorShape cursor_shape = platform::CursorShape::hidden;
  unsigned long scroll_count = 0;  // text-window scrolls so far; lets the editor follow its line

  // Write access: the row counts as changed. Only within the row (a run of its cells).
  Cell& cell(int r, int c) {
    ++row_versions[static_cast<std::size_t>(r - 1)];
    return cells[static_cast<std::size_t>((r - 1) * width + (c - 1))];
  }
  // Rows top..bottom were changed through a pointer into the cells.
  void rows_changed(int top, int bottom) {
    for (int r = top; r <= bottom; ++r) ++row_versions[static_cast<std::size_t>(r - 1)];
  }
  const Cell& cell(int r, int c) const {
    return cells[static_cast<std::size_t>((r - 1) * width + (c - 1))];
  }
  // The width x height cells in use, as the console reads them.
  platform::ScreenCells screen_cells() const {
    return {width, height, std::span<const Cell>(cells.data(), static_cast<std::size_t>(width * height)),
            std::span<const std::uint32_t>(row_versions.data(), static_cast<std::size_t>(height))};
  }
};

class TextScreen {
 public:
  TextScreen(ScreenState& state, platform::Console& console) : state_(state), console_(console) {}
  // The console reads the cells of `state` from activation on: it is told when that ends.
  ~TextScreen() { console_.release_cells(); }
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  // Screen set-up at start: reads the console, writes nothing.
  void set_up();

  // Character output of one byte, text output of a text, and the line end.
  void put(std::uint8_t byte);
  void put_text(std::span<const std::uint8_t> text);
  void put_text(std::string_view text);
  void line_end();

  int output_column() const;  // cursor column on the console, redirected column otherwise
  int width() const { return state_.width; }
  int height() const { return state_.height; }

  void bell();  // byte 7 through the system's console output
  void show_cursor(platform::CursorShape shape);
  void hide_cursor();
  void set_echo(bool on) { state_.echo = on; }
  void set_edit_codes(bool on);

  // Moves the cursor (row 1..H, column 1..W+1) without writing; activates the screen.
  // Values outside those ranges are clamped into them.
  void place_cursor(int row, int column);

  void clear_screen();
  // Raises error 5 for a foreground outside 0..31 or a background outside 0..15.
  void colour(int foreground);
  void colour(int foreground, int background);

  void toggle_key_line();   // switches the key line and refreshes the last row
  void refresh_key_line();  // draws the key line, or blanks the last row when it is off

  // The standard output channel: the error report, "*Break*", the closing prompt. On the
  // console these bytes go into the screen at the cursor as a teletype would (CR, LF with
  // scrolling, BEL, every other byte a glyph in the attribute the cell already has);
  // otherwise straight to standard output.
  void channel_write(std::string_view bytes);

  // Console restore at the end of the run; nothing if the screen was never activated.
  void restore();

  ScreenState& state() { return state_; }
  const ScreenState& state() const { return state_; }
  platform::Console& console() { return console_; }

 private:
  enum class Destination : std::uint8_t { screen, standard_output, nowhere };
  using Action = void (TextScreen::*)();

  Destination destination() const;
  void activate();
  void follow_cursor();  // tells the console where the cursor is, if that changed
  void output(std::uint8_t byte);  // character output; the console's cursor is told later
  bool control_action(std::uint8_t byte, bool as_edit_code);  // false: the byte has none
  void screen_byte(std::uint8_t byte);
  void edit_code_byte(std::uint8_t byte);
  void edit_code(std::uint8_t code);
  void redirected_byte(std::uint8_t byte);
  bool fast_text(std::span<const std::uint8_t> text);
  void glyph(std::uint8_t byte);
  void screen_line_end();
  void next_row();  // line feed: the next row, scrolling at the bottom of the text window
  void scroll_text_window();
  void blank_rows(int top, int bottom);
  void draw_key_line();
  void channel_byte(std::uint8_t byte);

  // The control actions of character output.
  void bell_action() { bell(); }
  void tab();
  void line_end_action() { screen_line_end(); }
  void home();
  void clear_action() { clear_screen(); }
  void cursor_right();
  void cursor_left();
  void cursor_up();
  void cursor_down();
  void backspace();
  void key_line_action() { toggle_key_line(); }

  ScreenState& state_;
  platform::Console& console_;
  platform::Position console_cursor_{0, 0};  // the cursor as the console last heard of it
};

}  // namespace degcalc::screen
