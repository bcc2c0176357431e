// The bytes that character output and the standard output channel give a meaning of their
// own, and the blank that clearing, scrolling and padding write.
#pragma once
#include <cstdint>

namespace degcalc::screen {

inline constexpr std::uint8_t bell_byte = 0x07;
inline constexpr std::uint8_t backspace_byte = 0x08;
inline constexpr std::uint8_t tab_byte = 0x09;
inline constexpr std::uint8_t line_feed = 0x0A;
inline constexpr std::uint8_t home_byte = 0x0B;
inline constexpr std::uint8_t clear_byte = 0x0C;
inline constexpr std::uint8_t carriage_return = 0x0D;
inline constexpr std::uint8_t key_line_byte = 0x15;
inline constexpr std::uint8_t cursor_right_byte = 0x1C;
inline constexpr std::uint8_t cursor_left_byte = 0x1D;
inline constexpr std::uint8_t cursor_up_byte = 0x1E;
inline constexpr std::uint8_t cursor_down_byte = 0x1F;
inline constexpr std::uint8_t first_glyph = 0x20;  // bytes below it may be control bytes
inline constexpr std::uint8_t blank = 0x20;
// While a line is edited, the byte that turns the next one into an edit code.
inline constexpr std::uint8_t edit_prefix_byte = 0xFF;

inline constexpr int tab_width = 8;

}  // namespace degcalc::screen
