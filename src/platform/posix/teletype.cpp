// The teletype: rows printed as they are completed, the current one up to the cursor.
#include "platform/posix/teletype.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace degcalc::platform::posix {
namespace {

bool is_blank(std::uint8_t character) {
  return character == 0x20 || character == 0x00 || character == 0xFF;
}

int last_printable_column(const ScreenView& screen, int row) {
  for (int column = screen.cells.columns; column >= 1; --column)
    if (!is_blank(screen.cells.at(row, column).character)) return column;
  return 0;
}

}  // namespace

void Teletype::start() {
  row_ = 1;
  printed_ = 0;
  typing_ = false;
  newline_typed_ = false;
}

void Teletype::scrolled(int top, int bottom) {
  // A row that leaves the top unprinted is lost; the next one takes its place.
  if (row_ > top && row_ <= bottom + 1) {
    --row_;
  } else if (row_ == top) {
    printed_ = 0;
  }
  if (newline_typed_) scrolled_since_newline_ = true;
}

void Teletype::cursor_placed(int row, int column) {
  if (!newline_typed_ || column != 1) return;
  if (row <= newline_row_ && !scrolled_since_newline_) return;
  // The program's line end after the typed line: the terminal is at the start of this row.
  row_ = row;
  printed_ = 0;
  typing_ = false;
  newline_typed_ = false;
}

void Teletype::typed_key() { typing_ = true; }

void Teletype::typed_newline(int cursor_row) {
  typing_ = true;
  newline_typed_ = true;
  scrolled_since_newline_ = false;
  newline_row_ = cursor_row;
}

void Teletype::paint(const ScreenView& screen, std::string& out) {
  if (typing_ || screen.cells.rows < 2 || screen.cells.columns < 1) return;
  const int bottom = screen.cells.rows - 1;  // the last row is the key line's
  const int row = std::clamp(screen.cursor_row, 1, bottom);
  const int column = std::clamp(screen.cursor_column, 1, screen.cells.columns + 1);
  if (row < row_) {  // the cursor went up: a new line from there
    if (printed_ > 0) out += "\r\n";
    row_ = row;
    printed_ = 0;
  }
  for (; row_ < row; ++row_, printed_ = 0) {
    print_cells(screen, row_, printed_ + 1, last_printable_column(screen, row_), out);
    out += "\r\n";
  }
  print_cells(screen, row_, printed_ + 1, column - 1, out);
  printed_ = std::max(printed_, column - 1);
}

void Teletype::print_cells(const ScreenView& screen, int row, int from, int to,
                           std::string& out) const {
  for (int column = from; column <= to; ++column) {
    const std::uint8_t character = screen.cells.at(row, column).character;
    if (is_blank(character))
      out += ' ';
    else if (utf8_)
      out += cp437_glyph_utf8(character);
    else
      out += cp437_glyph_ascii(character);
  }
}

}  // namespace degcalc::platform::posix
