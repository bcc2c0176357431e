// The line's cells on the text screen: rewriting, blanking, moving back and the right edge.
#include "input/line_view.hpp"

#include <algorithm>

#include "screen/control_bytes.hpp"

namespace degcalc::input {
namespace {

using screen::blank;
using screen::edit_prefix_byte;

// One cell back along the rows: from column 1 to the last column of the row above, from
// pending wrap to the last column of the same row.
platform::Position cell_before(platform::Position p, int width) {
  if (p.column > 1) return {p.row, std::min(p.column - 1, width)};
  if (p.row > 1) return {p.row - 1, width};
  return p;
}

}  // namespace

void put_line_character(screen::TextScreen& screen, std::uint8_t character) {
  if (character == edit_prefix_byte) screen.put(edit_prefix_byte);
  screen.put(character);
}

void LineView::write(std::uint8_t character) {
  put_line_character(screen_, character);
  ++cursor_index_;
}

void LineView::write_line(const LineState& line, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) write(line.at(i));
}

void LineView::start(const LineState& line) {
  cursor_index_ = 0;
  if (shown_) apply_right_edge(line);
}

// In pending wrap, the character at the cursor (a blank at the end of the line) starts the
// next row, and the cursor steps back onto it.
void LineView::apply_right_edge(const LineState& line) {
  const screen::ScreenState& s = screen_.state();
  if (s.column != s.width + 1) return;
  write(line.cursor < line.length ? line.at(line.cursor) : blank);
  move_back_to(line.cursor);
}

void LineView::move_back_to(std::size_t index) {
  if (!shown_ || cursor_index_ <= index) return;
  const screen::ScreenState& s = screen_.state();
  platform::Position p{s.row, s.column};
  for (; cursor_index_ > index; --cursor_index_) p = cell_before(p, s.width);
  screen_.place_cursor(p.row, p.column);
}

void LineView::update(const LineState& line, const Redraw& redraw) {
  if (!shown_) return;
  const std::size_t first = std::min(redraw.first_changed, cursor_index_);
  move_back_to(first);
  write_line(line, cursor_index_, line.length);
  for (std::size_t i = line.length; i < redraw.length_before; ++i) write(blank);
  move_back_to(line.cursor);
  if (line.cursor == line.length) apply_right_edge(line);
}

void LineView::step_right(const LineState& line) {
  if (!shown_) return;
  write(line.at(cursor_index_));
  apply_right_edge(line);
}

void LineView::go_to_end(const LineState& line) {
  if (!shown_) return;
  write_line(line, cursor_index_, line.length);
  apply_right_edge(line);
}

}  // namespace degcalc::input
