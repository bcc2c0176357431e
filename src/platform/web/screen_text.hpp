// The text copy of the screen that the page keeps beside its canvas (for screen readers, and
// for tests that read the screen): each row's glyphs as Unicode, rows joined by line feeds.
#pragma once
#include <string>

#include "platform/console.hpp"

namespace degcalc::platform::web {

// Every row of the cells, top to bottom, as UTF-8 without its trailing blanks; rows end with
// a line feed but the last. Bytes 0x00 and 0xFF are blanks, as the PC shows them.
void screen_text(const ScreenCells& screen, std::string& out);

}  // namespace degcalc::platform::web
