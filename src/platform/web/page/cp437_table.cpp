// Build tool: prints the Unicode character of each code page 437 byte's glyph (256 lines,
// hexadecimal), so that the page's glyph sheet is drawn from the program's own table.
#include <cstdio>

#include "platform/cp437.hpp"

int main() {
  for (int byte = 0; byte < 256; ++byte)
    std::printf("%X\n", unsigned(degcalc::platform::cp437_glyph(static_cast<std::uint8_t>(byte))));
}
