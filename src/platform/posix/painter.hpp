// The painter: keeps a shadow of what the terminal shows and writes the fewest bytes that
// bring it up to the text screen (changed cells only, SGR only where the attribute changes,
// the shortest cursor moves). It compares only the rows that the screen marked as changed, and
// nothing at all when no row changed and the cursor stayed. Pure: it appends bytes to a
// string and never does I/O.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/viewport.hpp"
#include "platform/posix/colours.hpp"

namespace degcalc::platform::posix {

// What the terminal understands.
struct TerminalStyle {
  ColourTier colours = ColourTier::truecolor;
  bool teletype = false;       // no cursor addressing (TERM=dumb or none): plain lines only
  bool utf8 = true;           // glyphs as UTF-8, else as ASCII stand-ins
  bool linux_console = false;  // cursor shapes through CSI ? n c instead of CSI n SP q
};

// The text screen as the painter sees it: its cells and its cursor.
struct ScreenView {
  ScreenCells cells;
  int cursor_row = 1;
  int cursor_column = 1;  // columns + 1 is the pending wrap
  CursorShape cursor = CursorShape::hidden;
};

// The bytes that hand the terminal back: colours reset, cursor visible in the user's shape,
// autowrap on. The cells stay as they are.
std::string display_restore_sequence(const TerminalStyle& style);

class Painter {
 public:
  explicit Painter(TerminalStyle style) : style_(style) {}
  // The tier found after start-up (the terminal's answer in the first round trip).
  void use_colours(ColourTier colours) {
    style_.colours = colours;
    compare_all_ = true;
  }

  // Takes the memory that updates of a terminal of about this size need, so that painting
  // allocates nothing during the run.
  void prepare(int terminal_rows, int terminal_columns);

  // Activation: autowrap off, cursor hidden, `lines_to_push` line feeds at the bottom so
  // that the user's earlier output goes into the scrollback, then the terminal is blank.
  void start(int terminal_rows, int terminal_columns, int lines_to_push, std::string& out);
  // After a resize or a stop: the modes again, a blank terminal, nothing known of it.
  void restart(int terminal_rows, int terminal_columns, std::string& out);
  // Screen rows top..bottom moved up by one (the terminal can do the same for fewer bytes).
  void scrolled(int top, int bottom);
  // Bytes of unknown effect reached the terminal: assume nothing about it.
  void forget();

  // Appends what brings the terminal up to `screen`.
  void paint(const ScreenView& screen, std::string& out);

  // The part of the screen that the terminal shows (viewport.hpp); a terminal shorter than
  // the screen keeps its last row for the screen's last row while that holds something (the
  // key line).
  int viewport_top() const { return view_.top; }
  int screen_row_shown(int terminal_row) const { return view_.screen_row(terminal_row); }
  int viewport_left() const { return view_.left; }
  const TerminalStyle& style() const { return style_; }

 private:
  struct Pen {
    int foreground = -1;  // -1: the terminal's default or unknown
    int background = -1;
    int blink = -1;
  };
  enum class Visibility : std::uint8_t { unknown, hidden, shown };

  void reset_state(int terminal_rows, int terminal_columns);
  bool last_row_in_use(const ScreenView& screen) const;
  bool last_row_in_use_now(const ScreenView& screen);
  bool versions_as_painted(const ScreenView& screen) const;
  bool unchanged(const ScreenView& screen) const;
  void apply_scrolls(std::string& out);
  void paint_row(const ScreenView& screen, int row, std::string& out);
  int paint_blank_run(const ScreenView& screen, int row, int column, int last_changed, std::string& out);
  void paint_cursor(const ScreenView& screen, std::string& out);
  void move_to(const ScreenView& screen, int row, int column, std::string& out);
  bool rewrite_cost(const ScreenView& screen, int row, int from, int to, std::size_t& cost) const;
  void set_pen(std::uint8_t attribute, bool blank, std::string& out);
  void write_glyph(std::uint8_t character, std::string& out);

  const Cell& wanted(const ScreenView& screen, int row, int column) const;
  const Cell* wanted_row(const ScreenView& screen, int row) const;
  std::size_t shown_index(int row, int column) const { return std::size_t((row - 1) * columns_ + column - 1); }
  void show(std::size_t index, Cell cell) {
    shown_cells_[index] = cell;
    shown_known_[index] = 1;
  }
  void forget_rows(int first, int last);
  bool looks_same(std::size_t index, const Cell& cell) const;
  // The shadow cell at `index` is known and holds exactly `want`.
  bool exact(std::size_t index, const Cell& want) const { return shown_known_[index] && shown_cells_[index] == want; }
  bool four_exact(std::size_t index, const Cell* want) const;
  std::size_t exact_until(std::size_t row_start, const Cell* want, std::size_t from, std::size_t to) const;
  std::size_t exact_back_to(std::size_t row_start, const Cell* want, std::size_t from, std::size_t to) const;

  TerminalStyle style_;
  int rows_ = 0;  // the terminal's size
  int columns_ = 0;
  Viewport view_;  // the part of the terminal that shows the screen, from its top-left corner
  bool viewport_moved_ = true;
  // What each terminal cell shows, and whether the painter knows that (1) or not (0), row by
  // row; apart, so that a row's cells are compared several at a time.
  std::vector<Cell> shown_cells_;
  std::vector<std::uint8_t> shown_known_;
  struct Scroll {
    int top, bottom;
  };
  std::vector<Scroll> scrolls_;
  Pen pen_;
  bool cursor_known_ = false;
  int cursor_row_ = 1;  // the terminal's cursor, in terminal cells
  int cursor_column_ = 1;
  Visibility visibility_ = Visibility::unknown;
  CursorShape shape_ = CursorShape::hidden;  // hidden here: no shape sent yet
  std::string body_;
  // The screen's row counts at the last paint: a row whose count is the same is not compared,
  // unless every row must be (after a scroll, a move of the viewport, a new size or colours,
  // or bytes of unknown effect).
  std::vector<std::uint32_t> painted_versions_;
  int painted_columns_ = 0, painted_rows_ = 0;
  bool compare_all_ = true;
  // The cursor at the last paint: with no row's count moved and the cursor the same, the
  // terminal is up to date already.
  int painted_cursor_row_ = 0, painted_cursor_column_ = 0;
  CursorShape painted_cursor_ = CursorShape::hidden;
  bool last_row_used_ = false;  // whether the last row was in use at the last paint
};

}  // namespace degcalc::platform::posix
