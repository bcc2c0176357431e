// The painter: shadow, viewport, cell diff, blank runs, scrolling regions and cursor moves.
#include "platform/posix/painter.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/cp437.hpp"

namespace degcalc::platform::posix {
namespace {

constexpr std::size_t most_scrolls_kept = 256;  // beyond that a plain repaint is as cheap
constexpr std::size_t update_capacity = 1 << 15;
constexpr int largest_screen_rows = 50;
constexpr int largest_screen_columns = 80;
// A run of blanks is erased rather than written as spaces from this many changed cells: to
// the terminal's edge (EL, 3 bytes), or inside the row (ECH, 4 or 5 bytes and the move after).
constexpr int blanks_worth_erasing_to_edge = 4;
constexpr int blanks_worth_erasing_inside = 10;
// A run with fewer changed cells than either is written as spaces, wherever it ends.
static_assert(blanks_worth_erasing_to_edge <= blanks_worth_erasing_inside);

constexpr std::uint8_t space = 0x20;
constexpr std::uint32_t all_four_known = 0x01010101;  // four known flags side by side
// Bytes 0x00 and 0xFF show as blanks, as a space does.
bool is_blank(std::uint8_t character) {
  return character == space || character == 0x00 || character == 0xFF;
}

// The fields of a PC attribute: bit 7 blink, bits 6-4 background, bits 3-0 foreground.
int foreground_of(std::uint8_t attribute) { return attribute & 0x0F; }
int background_of(std::uint8_t attribute) { return attribute >> 4 & 0x07; }
int blink_of(std::uint8_t attribute) { return attribute >> 7; }

// A cursor move under construction: a few bytes, kept off the heap.
class ShortText {
 public:
  ShortText& operator+=(char c) {
    if (size_ < sizeof bytes_) bytes_[size_++] = c;
    return *this;
  }
  ShortText& operator+=(const char* text) {
    while (*text) *this += *text++;
    return *this;
  }
  void append(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) *this += text[i];
  }
  std::size_t size() const { return size_; }
  const char* data() const { return bytes_; }

 private:
  char bytes_[32] = {};
  std::size_t size_ = 0;
};

template <typename Text>
void append_number(Text& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, std::size_t(end - digits));
}

// CSI n X, with n left out where it is 1.
template <typename Text>
void append_csi(Text& out, int n, char final_byte) {
  out += "\x1b[";
  if (n != 1) append_number(out, n);
  out += final_byte;
}

// CUP with the defaults left out: CSI H, CSI r H, CSI ;c H.
template <typename Text>
void append_cup(Text& out, int row, int column) {
  out += "\x1b[";
  if (row != 1) append_number(out, row);
  if (column != 1) {
    out += ';';
    append_number(out, column);
  }
  out += 'H';
}

}  // namespace

std::string display_restore_sequence(const TerminalStyle& style) {
  std::string s = "\x1b[0m\x1b[?25h";
  s += style.linux_console ? "\x1b[?0c" : "\x1b[0 q";
  s += "\x1b[?7h";
  return s;
}

void Painter::prepare(int terminal_rows, int terminal_columns) {
  const std::size_t cells = std::size_t(std::max(terminal_rows, largest_screen_rows)) *
                            std::size_t(std::max(terminal_columns, largest_screen_columns));
  shown_cells_.reserve(cells);
  shown_known_.reserve(cells);
  scrolls_.reserve(most_scrolls_kept);
  body_.reserve(update_capacity);
  painted_versions_.reserve(std::size_t(largest_screen_rows));
}

void Painter::start(int terminal_rows, int terminal_columns, int lines_to_push, std::string& out) {
  out += "\x1b[0m\x1b[?7l\x1b[?25l";
  if (lines_to_push > 0) {
    append_cup(out, terminal_rows, 1);
    out.append(std::size_t(lines_to_push), '\n');
  }
  out += "\x1b[H\x1b[J";
  reset_state(terminal_rows, terminal_columns);
}

void Painter::restart(int terminal_rows, int terminal_columns, std::string& out) {
  out += "\x1b[0m\x1b[?7l\x1b[?25l\x1b[r\x1b[H\x1b[J";
  reset_state(terminal_rows, terminal_columns);
}

void Painter::reset_state(int terminal_rows, int terminal_columns) {
  rows_ = std::max(terminal_rows, 0);
  columns_ = std::max(terminal_columns, 0);
  shown_cells_.assign(std::size_t(rows_) * std::size_t(columns_), Cell{space, 0});
  shown_known_.assign(shown_cells_.size(), 0);
  scrolls_.clear();
  viewport_moved_ = true;
  pen_ = Pen{-1, -1, 0};
  cursor_known_ = true;
  cursor_row_ = 1;
  cursor_column_ = 1;
  visibility_ = Visibility::hidden;
  shape_ = CursorShape::hidden;
  compare_all_ = true;
}

void Painter::scrolled(int top, int bottom) {
  if (scrolls_.size() >= most_scrolls_kept) {
    viewport_moved_ = true;  // the diff alone will do
    return;
  }
  scrolls_.push_back({top, bottom});
}

void Painter::forget() {
  std::fill(shown_known_.begin(), shown_known_.end(), std::uint8_t{0});
  scrolls_.clear();
  viewport_moved_ = true;
  pen_ = Pen{};
  cursor_known_ = false;
  visibility_ = Visibility::unknown;
  shape_ = CursorShape::hidden;
  compare_all_ = true;
}

const Cell& Painter::wanted(const ScreenView& screen, int row, int column) const {
  return screen.cells.at(view_.screen_row(row), view_.screen_column(column));
}

// The viewport's columns of a terminal row are side by side in the screen's row.
const Cell* Painter::wanted_row(const ScreenView& screen, int row) const { return &wanted(screen, row, 1); }

inline bool Painter::looks_same(std::size_t index, const Cell& cell) const {
  if (!shown_known_[index]) return false;
  const Cell& shown = shown_cells_[index];
  if (shown == cell) return true;
  if (is_blank(shown.character) && is_blank(cell.character))
    return background_of(shown.attribute) == background_of(cell.attribute);
  return false;
}

// Whether the four shadow cells from `index` on are known and hold exactly the four wanted
// cells at `want`: one comparison of their eight bytes and one of their four flags.
bool Painter::four_exact(std::size_t index, const Cell* want) const {
  std::uint64_t cells_shown = 0, cells_wanted = 0;
  std::uint32_t known_four = 0;
  std::memcpy(&cells_shown, shown_cells_.data() + index, sizeof cells_shown);
  std::memcpy(&cells_wanted, want, sizeof cells_wanted);
  std::memcpy(&known_four, shown_known_.data() + index, sizeof known_four);
  return cells_shown == cells_wanted && known_four == all_four_known;
}

// The columns from..to-1 of the row starting at `row_start` that show exactly what is wanted,
// four at a time: where that run ends. (Blanks of another colour that look the same are left
// to looks_same.)
std::size_t Painter::exact_until(std::size_t row_start, const Cell* want, std::size_t from,
                                 std::size_t to) const {
  while (from + 4 <= to && four_exact(row_start + from, want + from)) from += 4;
  while (from < to && exact(row_start + from, want[from])) ++from;
  return from;
}

// The same from the other end: the first of the columns from..to-1 from which on every cell
// up to to-1 shows exactly what is wanted.
std::size_t Painter::exact_back_to(std::size_t row_start, const Cell* want, std::size_t from,
                                   std::size_t to) const {
  while (to >= from + 4 && four_exact(row_start + to - 4, want + to - 4)) to -= 4;
  while (to > from && exact(row_start + to - 1, want[to - 1])) --to;
  return to;
}

void Painter::forget_rows(int first, int last) {
  if (first > last) return;
  std::fill_n(shown_known_.begin() + std::ptrdiff_t(shown_index(first, 1)),
              std::size_t(last - first + 1) * std::size_t(columns_), std::uint8_t{0});
}

// The last row holds the key line while that is on; blanks alone, whatever their colour,
// leave the row to the text window.
bool Painter::last_row_in_use(const ScreenView& screen) const {
  const int last = screen.cells.rows;
  for (int column = 1; column <= screen.cells.columns; ++column)
    if (!is_blank(screen.cells.at(last, column).character)) return true;
  return false;
}

// The rows' counts as they were at the last paint, for the same screen size (with counts).
bool Painter::versions_as_painted(const ScreenView& screen) const {
  const std::span<const std::uint32_t> versions = screen.cells.row_versions;
  return !compare_all_ && painted_columns_ == screen.cells.columns && painted_rows_ == screen.cells.rows &&
         versions.size() == painted_versions_.size();
}

// The terminal shows this screen already: no row's count moved, the cursor is where it was
// and in the same shape, nothing was scrolled or forgotten since the last paint.
bool Painter::unchanged(const ScreenView& screen) const {
  const std::span<const std::uint32_t> versions = screen.cells.row_versions;
  return versions_as_painted(screen) && !viewport_moved_ && scrolls_.empty() &&
         painted_cursor_row_ == screen.cursor_row && painted_cursor_column_ == screen.cursor_column &&
         painted_cursor_ == screen.cursor &&
         std::equal(versions.begin(), versions.end(), painted_versions_.begin());
}

// Whether the last row is in use, looked at again only when its count moved.
bool Painter::last_row_in_use_now(const ScreenView& screen) {
  if (!versions_as_painted(screen) || screen.cells.row_versions.back() != painted_versions_.back())
    last_row_used_ = last_row_in_use(screen);
  return last_row_used_;
}

void Painter::paint(const ScreenView& screen, std::string& out) {
  if (rows_ < 1 || columns_ < 1 || screen.cells.rows < 1 || screen.cells.columns < 1) return;
  if (unchanged(screen)) return;  // the look before each key wait, when nothing happened
  painted_cursor_row_ = screen.cursor_row;
  painted_cursor_column_ = screen.cursor_column;
  painted_cursor_ = screen.cursor;
  const Viewport old_view = view_;
  view_ = follow_cursor({screen.cells.columns, screen.cells.rows}, {columns_, rows_},
                        {screen.cursor_row, screen.cursor_column}, last_row_in_use_now(screen));
  if (view_.top != old_view.top || view_.left != old_view.left ||
      view_.last_row_kept != old_view.last_row_kept)
    viewport_moved_ = true;

  const std::span<const std::uint32_t> versions = screen.cells.row_versions;
  const bool every_row = compare_all_ || viewport_moved_ || !scrolls_.empty() ||
                         versions.size() != std::size_t(screen.cells.rows) ||
                         painted_columns_ != screen.cells.columns || painted_rows_ != screen.cells.rows;
  body_.clear();
  if (!viewport_moved_) apply_scrolls(body_);
  scrolls_.clear();
  viewport_moved_ = false;
  int rows_drawn = 0;
  for (int row = 1; row <= view_.rows; ++row) {
    const auto screen_row = std::size_t(view_.screen_row(row) - 1);
    if (!every_row && painted_versions_[screen_row] == versions[screen_row]) continue;
    const std::size_t before = body_.size();
    paint_row(screen, row, body_);
    if (body_.size() != before) ++rows_drawn;
  }
  painted_versions_.assign(versions.begin(), versions.end());
  painted_columns_ = screen.cells.columns;
  painted_rows_ = screen.cells.rows;
  compare_all_ = versions.empty();
  // A visible cursor would run across the screen while several rows are drawn.
  const bool hide = screen.cursor == CursorShape::hidden || rows_drawn > 1;
  if (hide && visibility_ != Visibility::hidden) {
    out += "\x1b[?25l";
    visibility_ = Visibility::hidden;
  }
  out += body_;
  paint_cursor(screen, out);
}

// Scrolls the terminal's rows that show a scrolled part of the screen, so that only the new
// bottom row is left to draw.
void Painter::apply_scrolls(std::string& out) {
  for (std::size_t i = 0; i < scrolls_.size();) {
    std::size_t count = 1;
    while (i + count < scrolls_.size() && scrolls_[i + count].top == scrolls_[i].top &&
           scrolls_[i + count].bottom == scrolls_[i].bottom)
      ++count;
    const int first = std::max(scrolls_[i].top - view_.top, 1);
    const int last = std::min(scrolls_[i].bottom - view_.top, view_.window_rows());
    i += count;
    if (first > last) continue;
    const int lines = int(std::min<std::size_t>(count, std::size_t(last - first + 1)));
    if (last > first && lines < last - first + 1) {
      if (columns_ > view_.columns && pen_.background != -1) {
        out += "\x1b[49m";  // the new rows' blanks beyond the screen stay in the default colour
        pen_.background = -1;
      }
      out += "\x1b[";
      if (first != 1) append_number(out, first);
      out += ';';
      append_number(out, last);
      out += 'r';
      append_cup(out, last, 1);
      for (int n = 0; n < lines; ++n) out += "\x1b" "D";
      out += "\x1b[r";
      cursor_known_ = true;
      cursor_row_ = 1;
      cursor_column_ = 1;
      for (int row = first; row <= last - lines; ++row) {
        std::copy_n(&shown_cells_[shown_index(row + lines, 1)], columns_, &shown_cells_[shown_index(row, 1)]);
        std::copy_n(&shown_known_[shown_index(row + lines, 1)], columns_, &shown_known_[shown_index(row, 1)]);
      }
    }
    forget_rows(std::max(first, last - lines + 1), last);
  }
}

// Only the span from the first to the last cell that differs is drawn; the look for it runs
// over the row's cells directly.
void Painter::paint_row(const ScreenView& screen, int row, std::string& out) {
  const Cell* want = wanted_row(screen, row);
  const std::size_t row_start = shown_index(row, 1);
  const auto columns = std::size_t(view_.columns);
  std::size_t first = 0;
  for (;; ++first) {
    first = exact_until(row_start, want, first, columns);
    if (first == columns) return;
    if (!looks_same(row_start + first, want[first])) break;
  }
  std::size_t last = columns - 1;
  for (;; --last) {
    const std::size_t exact_from = exact_back_to(row_start, want, first + 1, last + 1);
    last = exact_from == first + 1 ? first : exact_from - 1;
    if (last == first || !looks_same(row_start + last, want[last])) break;
  }
  for (int column = int(first) + 1; column <= int(last) + 1; ++column) {
    const Cell& cell = want[column - 1];
    if (looks_same(row_start + std::size_t(column - 1), cell)) continue;
    if (is_blank(cell.character)) {
      const int next = paint_blank_run(screen, row, column, int(last) + 1, out);
      if (next > 0) {
        column = next - 1;
        continue;
      }
    }
    move_to(screen, row, column, out);
    set_pen(cell.attribute, is_blank(cell.character), out);
    write_glyph(cell.character, out);
    show(row_start + std::size_t(column - 1), cell);
    if (column == columns_)
      cursor_known_ = false;  // terminals differ about the cursor in the last column
    else
      cursor_column_ = column + 1;
  }
}

// Blanks in one colour up to the terminal's edge are erased with EL, long runs inside the
// row with ECH. Returns the column after the run, or 0 when spaces are cheaper. No cell
// after `last_changed` differs, so a run with too few changed cells by then is known to be
// cheaper as spaces without looking on to its end.
int Painter::paint_blank_run(const ScreenView& screen, int row, int column, int last_changed,
                             std::string& out) {
  const Cell* want = wanted_row(screen, row);
  const std::size_t row_start = shown_index(row, 1);
  const Cell& first = want[column - 1];
  const int background = background_of(first.attribute);
  int end = column;
  int changed = 0;
  for (int c = column; c <= view_.columns; ++c) {
    const Cell& cell = want[c - 1];
    if (!is_blank(cell.character) || background_of(cell.attribute) != background) break;
    end = c;
    if (c > last_changed) {
      if (changed < blanks_worth_erasing_to_edge) return 0;
    } else if (!looks_same(row_start + std::size_t(c - 1), cell)) {
      ++changed;
    }
  }
  const bool to_edge = end == view_.columns && view_.columns == columns_;
  if (!(to_edge && changed >= blanks_worth_erasing_to_edge) && changed < blanks_worth_erasing_inside)
    return 0;
  move_to(screen, row, column, out);
  set_pen(first.attribute, true, out);
  if (to_edge) {
    out += "\x1b[K";
  } else {
    append_number(out += "\x1b[", end - column + 1);
    out += 'X';
  }
  // Each cell as wanted: a blank in this background, whatever its byte and foreground, which
  // looks the same; kept so, the next look finds the cells equal without a closer look.
  for (int c = column; c <= end; ++c) show(row_start + std::size_t(c - 1), want[c - 1]);
  return end + 1;
}

void Painter::paint_cursor(const ScreenView& screen, std::string& out) {
  const Position shown_at = view_.cursor_shown({screen.cursor_row, screen.cursor_column});
  move_to(screen, shown_at.row, shown_at.column, out);
  if (screen.cursor == CursorShape::hidden) return;
  if (shape_ != screen.cursor) {
    const bool insert = screen.cursor == CursorShape::insert;
    // The PC's cursor blinks: a blinking underline, and a blinking block for insert mode
    // (the Linux console has a lower-half block).
    if (style_.linux_console)
      out += insert ? "\x1b[?4c" : "\x1b[?2c";
    else
      out += insert ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = screen.cursor;
  }
  if (visibility_ != Visibility::shown) {
    out += "\x1b[?25h";
    visibility_ = Visibility::shown;
  }
}

// Moving right over cells that are already right may be cheaper as the cells themselves.
bool Painter::rewrite_cost(const ScreenView& screen, int row, int from, int to,
                           std::size_t& cost) const {
  cost = 0;
  for (int c = from; c < to; ++c) {
    const Cell& cell = wanted(screen, row, c);
    if (!looks_same(shown_index(row, c), cell)) return false;
    if (is_blank(cell.character)) {
      if (pen_.background != background_of(cell.attribute)) return false;
    } else if (pen_.foreground != foreground_of(cell.attribute) ||
               pen_.background != background_of(cell.attribute) ||
               pen_.blink != blink_of(cell.attribute)) {
      return false;
    }
    cost += style_.utf8 ? cp437_glyph_utf8(cell.character).size() : 1;
  }
  return true;
}

void Painter::move_to(const ScreenView& screen, int row, int column, std::string& out) {
  if (cursor_known_ && row == cursor_row_ && column == cursor_column_) return;
  ShortText best;
  append_cup(best, row, column);
  bool rewrite = false;
  if (cursor_known_) {
    ShortText vertical;
    if (row != cursor_row_)
      append_csi(vertical, std::abs(row - cursor_row_), row < cursor_row_ ? 'A' : 'B');
    ShortText relative = vertical;
    if (column != cursor_column_)
      append_csi(relative, std::abs(column - cursor_column_), column < cursor_column_ ? 'D' : 'C');
    if (relative.size() < best.size()) best = relative;
    ShortText from_start = vertical;
    from_start += '\r';
    if (column > 1) append_csi(from_start, column - 1, 'C');
    if (from_start.size() < best.size()) best = from_start;
    std::size_t cost = 0;
    rewrite = row == cursor_row_ && column > cursor_column_ &&
              rewrite_cost(screen, row, cursor_column_, column, cost) && cost < best.size();
  }
  if (rewrite) {
    for (int c = cursor_column_; c < column; ++c) {
      const Cell& cell = wanted(screen, row, c);
      write_glyph(is_blank(cell.character) ? space : cell.character, out);
    }
  } else {
    out.append(best.data(), best.size());
  }
  cursor_known_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
}

void Painter::set_pen(std::uint8_t attribute, bool blank, std::string& out) {
  const int foreground = foreground_of(attribute);
  const int background = background_of(attribute);
  const int blink = blink_of(attribute);
  const std::size_t start = out.size();
  out += "\x1b[";
  const std::size_t parameters = out.size();
  auto separate = [&] {
    if (out.size() > parameters) out += ';';
  };
  if (!blank && pen_.blink != blink) {
    out += blink ? "5" : "25";
    pen_.blink = blink;
  }
  if (!blank && pen_.foreground != foreground) {
    separate();
    append_colour_parameters(out, style_.colours, foreground, false);
    pen_.foreground = foreground;
  }
  if (pen_.background != background) {
    separate();
    append_colour_parameters(out, style_.colours, background, true);
    pen_.background = background;
  }
  if (out.size() == parameters)
    out.resize(start);
  else
    out += 'm';
}

void Painter::write_glyph(std::uint8_t character, std::string& out) {
  if (style_.utf8)
    out += cp437_glyph_utf8(character);
  else
    out += cp437_glyph_ascii(character);
}

}  // namespace degcalc::platform::posix
