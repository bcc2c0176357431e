// What the numbers workers hand back: the number text's buffer, the field reader's result and
// the formula's result. Below both the facade and the workers, so each worker includes only
// these types and never the facade that binds it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace degcalc::numbers {

// The longest number text, "-6.627605E+30".
inline constexpr std::size_t longest_number_text = 13;

// The number text of a Single: a sign position and at most seven significant digits,
// 2 to 13 bytes. The conversion writes into this buffer; the next one overwrites it.
struct NumberTextBuffer {
  char bytes[longest_number_text + 1] = {};  // and a terminating zero byte
  std::uint8_t length = 0;
  std::string_view text() const { return {bytes, length}; }
};

// The terminator of a field that runs to the end of its line: the line's zero byte.
inline constexpr std::uint8_t end_of_line = 0;

// What the field reader hands back for one field of a line.
struct FieldResult {
  float value = 0.0f;
  std::uint8_t terminator = end_of_line;  // upper-cased first non-blank after the field
  std::size_t next = 0;         // position just after the terminator
  unsigned error = 0;           // 0, or the run-time error raised instead: 6 or 13
};

// The formula's result, or the error (6 or 11) that its arithmetic raised.
struct FormulaResult {
  float value = 0.0f;
  unsigned error = 0;
};

}  // namespace degcalc::numbers
