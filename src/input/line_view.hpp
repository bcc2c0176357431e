// The echo of the line being edited on the text screen. The screen cursor always stands at
// the cell of one index of the line; every move and write goes through here so that index
// stays known. Moving back goes cell by cell along the rows, so a line whose first cell the
// text window has scrolled upwards is still followed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "input/line_state.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::input {

class LineView {
 public:
  // shown: false when both standard streams are redirected; then the line is shown nowhere
  // and the cursor is neither moved nor drawn.
  LineView(screen::TextScreen& screen, bool shown) : screen_(screen), shown_(shown) {}

  bool shown() const { return shown_; }

  // At the start of a line: a cursor left in pending wrap moves to the next row first.
  void start(const LineState& line);

  // After a change: rewrites from the first changed index to the end of the line, blanks the
  // cells the line gave up, and brings the cursor back to the cursor index.
  void update(const LineState& line, const Redraw& redraw);

  // Cursor movements by whole cells; they write nothing.
  void move_back_to(std::size_t index);

  // One step right: the character passed over is written again into its cell.
  void step_right(const LineState& line);

  // To the end of the line by writing the rest of it again, as End does.
  void go_to_end(const LineState& line);

 private:
  void write(std::uint8_t character);
  void write_line(const LineState& line, std::size_t from, std::size_t to);
  void apply_right_edge(const LineState& line);

  screen::TextScreen& screen_;
  bool shown_;
  std::size_t cursor_index_ = 0;  // the index whose cell holds the screen cursor
};

// A character of the line by character output: 255 goes as 255 255, which the edit-code
// state shows (or sends) as the one byte 255.
void put_line_character(screen::TextScreen& screen, std::uint8_t character);

}  // namespace degcalc::input
