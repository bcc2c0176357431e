// The echo of a typed line as a scope: while it lasts the line goes to the screen even when
// standard output is redirected and, with the edit codes, its control bytes show as their
// glyphs. Both end with the scope, however it ends (Enter, the break key, an error on the
// way), so no later output of the run is taken for the line.
#pragma once
#include "screen/text_screen.hpp"

namespace degcalc::screen {

class EchoScope {
 public:
  EchoScope(TextScreen& screen, bool edit_codes) : screen_(screen), edit_codes_(edit_codes) {
    screen_.set_echo(true);
    if (edit_codes_) screen_.set_edit_codes(true);
  }
  ~EchoScope() {
    screen_.set_echo(false);
    if (edit_codes_) screen_.set_edit_codes(false);
  }
  EchoScope(const EchoScope&) = delete;
  EchoScope& operator=(const EchoScope&) = delete;

  // Enter: the echo ends before the edit codes do, so that the line then goes once more,
  // as typed, to redirected standard output.
  void end_echo() { screen_.set_echo(false); }

 private:
  TextScreen& screen_;
  bool edit_codes_;
};

}  // namespace degcalc::screen
