// The viewport's rule.
#include "platform/viewport.hpp"

#include <algorithm>

namespace degcalc::platform {

Viewport follow_cursor(Size screen, Size display, Position cursor, bool keep_last_row) {
  Viewport view;
  view.rows = std::min(screen.rows, display.rows);
  view.columns = std::min(screen.columns, display.columns);
  view.screen_rows = screen.rows;
  view.screen_columns = screen.columns;
  // A one-row display keeps no last row, since window_rows() would then be 0 and no row could
  // follow the cursor.
  view.last_row_kept = keep_last_row && view.rows > 1 && view.rows < screen.rows;
  const int row = std::clamp(cursor.row, 1, screen.rows - (view.last_row_kept ? 1 : 0));
  const int column = std::clamp(cursor.column, 1, screen.columns);
  // Scrolls just enough to put the cursor on the window's bottom row: 10 display rows with the
  // last kept and cursor row 20 give top 20 - 9 = 11.
  view.top = std::max(row - view.window_rows(), 0);
  view.left = std::max(column - view.columns, 0);
  return view;
}

Position Viewport::cursor_shown(Position cursor) const {
  // The kept row is outside the scrolled window, so top does not apply to it.
  const int row = last_row_kept && cursor.row >= screen_rows
                      ? rows
                      : std::clamp(cursor.row - top, 1, window_rows());
  const int column = std::clamp(std::min(cursor.column, screen_columns) - left, 1, columns);
  return {row, column};
}

}  // namespace degcalc::platform
