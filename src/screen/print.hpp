// The print operation: one item, a text or a Single, moved whole to a new line when it does
// not fit in the rest of the row, then a line end or nothing.
#pragma once
#include <string_view>

#include "numbers/arithmetic.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::screen {

enum class Ending : std::uint8_t { line_end, none };

void print_text(TextScreen& screen, std::string_view text, Ending ending);

// The item is the number text followed by one blank. The text is converted into the run's one
// number-text buffer, which the next conversion overwrites; nothing is allocated.
void print_single(TextScreen& screen, const numbers::Arithmetic& arithmetic,
                  numbers::NumberTextBuffer& number_text, float value, Ending ending);

}  // namespace degcalc::screen
