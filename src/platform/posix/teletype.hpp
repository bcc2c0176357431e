// The screen on a terminal that declared it has no cursor addressing (TERM=dumb, or no TERM):
// written as plain lines, each as far as the program has got with it, top to bottom, as a
// teletype prints. No escape sequence, no colour. The answers are typed through the
// terminal's own line discipline, which shows them (the terminal's echo, an editor's buffer),
// so the cells of a typed line are never printed again.
//
// A teletype cannot go back: cells changed above the line being printed are not shown again,
// and a cursor moved up (a clearing) starts a new line. The last row (the key line) is not
// printed. Pure, as the painter: it appends bytes and never does I/O.
#pragma once
#include <string>

#include "platform/posix/painter.hpp"

namespace degcalc::platform::posix {

class Teletype {
 public:
  explicit Teletype(bool utf8) : utf8_(utf8) {}

  // Activation: the screen has just been cleared; printing starts on a fresh line.
  void start();
  // Rows top+1..bottom of the screen moved up by one.
  void scrolled(int top, int bottom);
  // The text screen's cursor moved (the end of a typed line shows in this).
  void cursor_placed(int row, int column);
  // A key of a typed line was handed to the program: the terminal already shows that line.
  void typed_key();
  // The typed line's newline was handed out at this cursor row: the next line end of the
  // program is the one the terminal has already shown.
  void typed_newline(int cursor_row);
  // Appends what prints the screen up to its cursor.
  void paint(const ScreenView& screen, std::string& out);

 private:
  void print_cells(const ScreenView& screen, int row, int from, int to, std::string& out) const;

  bool utf8_;
  int row_ = 1;      // the screen row that the terminal's current line shows
  int printed_ = 0;  // how many of its columns are printed
  bool typing_ = false;
  bool newline_typed_ = false;
  bool scrolled_since_newline_ = false;
  int newline_row_ = 0;
};

}  // namespace degcalc::platform::posix
