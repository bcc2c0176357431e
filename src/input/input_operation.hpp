// The input operation in the one form the program uses: writes a prompt as it is (no question
// mark, no blank added), reads a line with the line editor, ends the screen line after it and
// reads one Single field from it. A line that cannot be used is answered with
// "Redo from start" and asked for again.
#pragma once
#include <string_view>

#include "numbers/arithmetic.hpp"
#include "platform/console.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::input {

// Prompts and reads lines until one holds exactly one number and nothing after it; returns
// that number's Single, its four bytes as the field reader gave them.
float input_single(screen::TextScreen& screen, platform::Console& console,
                   const numbers::Arithmetic& arithmetic, std::string_view prompt);

}  // namespace degcalc::input
