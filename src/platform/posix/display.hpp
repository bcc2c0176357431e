// The terminal's display: the text screen's cells painted on it at each update, the cursor,
// the bell, and the modes handed back at the end. The cells are the text screen's own; what
// the terminal shows is the painter's.
#pragma once
#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "platform/posix/painter.hpp"
#include "platform/posix/teletype.hpp"
#include "platform/posix/terminal_guard.hpp"

namespace degcalc::platform::posix {

class Display {
 public:
  // `fd` is the terminal (-1: none); `owns_fd` closes it at the end.
  Display(int fd, bool owns_fd, TerminalStyle style);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool present() const { return fd_ >= 0; }
  bool active() const { return active_; }
  int fd() const { return fd_; }
  Size terminal_size() const;

  // Where the shell's cursor was: the rows above it, and its row unless the cursor was at the
  // row's start, hold the shell's output, which activation pushes into the scrollback.
  void note_shell_cursor(Position where);
  // Text reached the terminal by another way (standard output is the terminal).
  void note_foreign_output();

  void activate(ScreenCells cells);
  // The text screen's cells are gone: nothing is painted from them any more.
  void drop_cells();
  void scrolled(int top, int bottom);
  void place_cursor(int row, int column);
  void show_cursor(CursorShape shape) { shape_ = shape; }
  void bell() { out_ += '\a'; }
  // The colour tier found in the start-up round trip.
  void use_colours(ColourTier colours) { painter_.use_colours(colours); }
  // Before activation: Alt is to send ESC and the key while the run has the terminal
  // (switched on at activation and after a stop, off again at every ending).
  void switch_alt_escape();
  // On a teletype: a key of a line typed through the terminal's line discipline was taken;
  // `newline` when it was the line's end.
  void typed(bool newline);

  // Brings the terminal up to date (after a resize or a continue, from a blank terminal).
  // False when the terminal has hung up.
  bool update(TerminalEvents events);
  // Sends bytes now; false when the terminal has hung up.
  bool send(std::string_view bytes);

 private:
  ScreenView view() const { return {cells_, cursor_row_, cursor_column_, shape_}; }

  int fd_;
  bool owns_fd_;
  bool teletype_mode_;
  Painter painter_;
  Teletype teletype_;
  std::string restore_bytes_;
  bool alt_escape_ = false;
  bool active_ = false;
  bool shell_cursor_unknown_ = false;
  int shell_lines_ = -1;  // rows of the shell's output, -1 when the terminal did not say
  ScreenCells cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  CursorShape shape_ = CursorShape::hidden;
  std::string out_;  // the bytes of the next update, written at once
};

}  // namespace degcalc::platform::posix
