// The viewport: the part of the text screen that a display smaller than it shows. It is the
// part that holds the cursor, as near the screen's top-left corner as that allows, so that
// the same cursor always gives the same view; a display at least as large shows it all.
// Rows and columns count from 1; display rows and columns from the display's top-left corner.
#pragma once
#include "platform/console.hpp"

namespace degcalc::platform {

struct Viewport {
  int rows = 0;  // the display rows and columns that show the screen
  int columns = 0;
  int top = 0;  // screen row top + r shows on display row r (but for a kept last row)
  int left = 0;  // screen column left + c shows on display column c
  // The display's last row shows the screen's last row (the key line), and the rows above
  // it follow the cursor through the rest.
  bool last_row_kept = false;
  int screen_rows = 0;
  int screen_columns = 0;

  // The display rows that follow the cursor.
  int window_rows() const { return rows - (last_row_kept ? 1 : 0); }
  int screen_row(int display_row) const {
    return last_row_kept && display_row == rows ? screen_rows : display_row + top;
  }
  int screen_column(int display_column) const { return display_column + left; }
  // Where the display shows the text screen's cursor (a pending wrap in the last column).
  Position cursor_shown(Position cursor) const;

  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The viewport of a `screen`-sized text screen on a `display`-sized display (both at least
// 1 x 1) for the text screen's cursor. `keep_last_row`: the screen's last row is in use and
// stays on the display's last row where the display is shorter than the screen.
Viewport follow_cursor(Size screen, Size display, Position cursor, bool keep_last_row = false);

}  // namespace degcalc::platform
