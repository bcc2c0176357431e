// The text copy of the screen, built from the cells at each update of the page.
#include "platform/web/screen_text.hpp"

#include "platform/cp437.hpp"

namespace degcalc::platform::web {

void screen_text(const ScreenCells& screen, std::string& out) {
  out.clear();
  for (int row = 1; row <= screen.rows; ++row) {
    if (row > 1) out += '\n';
    const std::size_t row_start = out.size();
    std::size_t kept = row_start;  // the end of the row's last glyph that is not a blank
    for (int column = 1; column <= screen.columns; ++column) {
      out += cp437_glyph_utf8(screen.at(row, column).character);
      if (cp437_glyph(screen.at(row, column).character) != U' ') kept = out.size();
    }
    out.resize(kept);
  }
}

}  // namespace degcalc::platform::web
