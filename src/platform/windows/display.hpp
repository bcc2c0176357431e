// The console window's display: the text screen's cells written to the screen buffer with
// WriteConsoleOutputW at each update, the cursor, the bell, the colour table, and the modes
// handed back at the end.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/console.hpp"
#include "platform/viewport.hpp"
#include "platform/windows/system.hpp"

namespace degcalc::platform::windows {

class Display {
 public:
  // The screen buffer: standard output when that is the console, else CONOUT$ while the
  // keyboard is the console's, else none.
  Display(HANDLE standard_output, bool stdout_console, bool stdin_console);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool present() const { return handle_ != nullptr; }
  bool active() const { return activated_; }
  Size window() const;
  // Where the shell left the cursor, in the window; the rows of the shell's output above it
  // are noted for activation, which pushes them into the scrollback.
  Position shell_cursor();

  void activate(ScreenCells screen);
  // The text screen's cells are gone: only the cursor is brought up to date from here on.
  void drop_cells() { cells_released_ = true; }
  void place_cursor(int row, int column) {
    cursor_row_ = row;
    cursor_column_ = column;
  }
  void show_cursor(CursorShape shape) { shape_ = shape; }
  void bell();
  // Bytes written to standard output while it is the console, through the console's own
  // text output.
  void write_text(const std::uint8_t* bytes, std::size_t count);
  // The window has a new size: everything is drawn again.
  void resized() { repaint_all_ = true; }
  // Brings the window up to date, once activated.
  void update();
  // The last update: the cursor hidden, as found at start until hand_back().
  void finish();
  // The colour table, the cursor's shape and visibility, the mode, as found at start. Once
  // only (the console sees to that), also from the control handler's thread.
  void hand_back();

 private:
  void forget();
  void push_shell_lines();
  bool set_palette(const std::array<COLORREF, 16>& table);
  void load_palette();
  void paint();
  void show_cursor_shape();
  void blank_window(Size size);
  const Cell& visible_cell(int row, int column) const;
  void paint_changed_rows();

  HANDLE handle_ = nullptr;  // the console's screen buffer, or none
  bool owns_handle_ = false;
  DWORD saved_mode_ = 0;
  CONSOLE_CURSOR_INFO saved_cursor_;
  std::array<COLORREF, 16> saved_palette_{};
  bool palette_loaded_ = false;

  bool activated_ = false;
  int shell_lines_ = -1;  // rows of the shell's output, -1 when not looked at
  ScreenCells screen_;  // the text screen's cells, read at each paint until they are released
  bool cells_released_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  CursorShape shape_ = CursorShape::hidden;
  CursorShape shown_shape_ = CursorShape::hidden;
  bool shape_known_ = false;

  SMALL_RECT window_{};
  Viewport view_;  // the part of the window that shows the screen
  bool repaint_all_ = true;
  std::vector<std::uint32_t> shadow_;  // the looks of the window's cells, view_.rows x view_.columns
  std::vector<CHAR_INFO> chars_;
};

}  // namespace degcalc::platform::windows
