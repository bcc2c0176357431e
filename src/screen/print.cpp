// The print operation: the fit rule on the output column, the item, its ending.
#include "screen/print.hpp"

#include "screen/control_bytes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace degcalc::screen {
namespace {

// An item that does not fit in the rest of the row starts a new line, unless it is already at
// column 1, where only wrapping can help.
void print_item(TextScreen& screen, std::span<const std::uint8_t> item, Ending ending) {
  const long long column = screen.output_column();
  const bool fits = (column - 1) + static_cast<long long>(item.size()) <= screen.width();
  if (!fits && column != 1) screen.line_end();
  screen.put_text(item);
  if (ending == Ending::line_end) screen.line_end();
}

}  // namespace

void print_text(TextScreen& screen, std::string_view text, Ending ending) {
  print_item(screen, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), ending);
}

void print_single(TextScreen& screen, const numbers::Arithmetic& arithmetic,
                  numbers::NumberTextBuffer& number_text, float value, Ending ending) {
  const std::string_view number = arithmetic.number_text(value, number_text);
  std::array<std::uint8_t, sizeof(numbers::NumberTextBuffer::bytes) + 1> item{};
  const std::size_t length = std::min(number.size(), item.size() - 1);
  std::copy_n(number.begin(), length, item.begin());
  item[length] = blank;
  print_item(screen, std::span(item.data(), length + 1), ending);
}

}  // namespace degcalc::screen
