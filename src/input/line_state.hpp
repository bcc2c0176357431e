// The line being edited: created afresh for every line, so nothing of an earlier answer
// (text, mode, pending characters) is ever offered again.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace degcalc::input {

inline constexpr std::size_t line_capacity = 255;
inline constexpr std::size_t pending_capacity = 16;

// A finished line as the editor returns it: a fixed buffer, so reading an answer never needs
// the heap. The zero byte after the text lets the field reader see where the line ends.
struct Line {
  std::array<std::uint8_t, line_capacity + 1> bytes{};
  std::size_t length = 0;

  const std::uint8_t* data() const { return bytes.data(); }
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), length}; }
};

enum class Mode : std::uint8_t { overwrite, insert };

// What a change needs to bring the screen up to date: where the line ended before it (the
// cells up to there that it gave up are blanked), and the first index whose cell must be
// written again.
struct Redraw {
  std::size_t length_before = 0;
  std::size_t first_changed = 0;
};

struct LineState {
  std::array<std::uint8_t, line_capacity + 1> bytes{};  // the text, then a zero byte
  std::size_t length = 0;
  std::size_t cursor = 0;  // 0 to length: the next character goes before this index
  Mode mode = Mode::overwrite;
  std::array<std::uint8_t, pending_capacity> pending{};
  std::size_t pending_count = 0;
  bool done = false;

  std::uint8_t at(std::size_t index) const { return bytes[index]; }
  Redraw redraw_from(std::size_t first_changed) const { return {length, first_changed}; }
  void set_length(std::size_t n) {
    length = n;
    bytes[n] = 0;
  }
  Line finished() const { return {bytes, length}; }
};

}  // namespace degcalc::input
