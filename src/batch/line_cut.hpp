// How the file modes cut a line out of their input: the bytes held for one line, its CR LF,
// and the refusal of a line longer than the longest; shared by the block loop and the parts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "batch/line_stream.hpp"

namespace degcalc::batch {

// The bytes held: the longest line with its CR LF. Held this full without an LF, a line is
// longer than the longest.
inline constexpr std::size_t held_bytes = input_block + 2;

// The last LF of `count` bytes, or nullptr: memrchr is a GNU extension that the Windows
// run-time lacks. The search runs back over one partial line only.
inline const std::uint8_t* last_line_feed(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = count; i > 0; --i)
    if (bytes[i - 1] == '\n') return bytes + i - 1;
  return nullptr;
}

// A line of `length` bytes before its LF, as the streaming loop converts it: without the CR
// of a CR LF, refused when the rest is longer than the longest line.
inline LineOutcome convert_line_of(LineConverter& converter, std::uint8_t* line, std::size_t length, char* out) {
  const bool crlf = length > 0 && line[length - 1] == '\r';
  if (crlf) --length;
  if (length > input_block) return converter.too_long(out);
  return converter.convert(line, length, crlf, out);
}

}  // namespace degcalc::batch
