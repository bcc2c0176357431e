// Editing codes: what a key of the keyboard, or a byte of redirected standard input, means to
// the line editor. The Key table and the Byte table that decide it are data in edit_codes.cpp.
#pragma once
#include <cstdint>

#include "platform/console.hpp"

namespace degcalc::input {

enum class EditKind : std::uint8_t {
  character,     // value: the byte to place in the line
  command,       // value: the command number (the control character that also produces it)
  refused,       // beeps
  nothing,       // dropped without a sound
  function_key,  // value: 1 to 12; types the key's text
};

struct EditCode {
  EditKind kind = EditKind::nothing;
  std::uint8_t value = 0;
  friend constexpr bool operator==(const EditCode&, const EditCode&) = default;
};

constexpr EditCode character(std::uint8_t byte) { return {EditKind::character, byte}; }
constexpr EditCode command(std::uint8_t number) { return {EditKind::command, number}; }
constexpr EditCode function_key(std::uint8_t number) { return {EditKind::function_key, number}; }
inline constexpr EditCode refused{EditKind::refused, 0};
inline constexpr EditCode nothing{EditKind::nothing, 0};

// The command numbers.
namespace commands {
inline constexpr std::uint8_t word_left = 2;
inline constexpr std::uint8_t break_key = 3;
inline constexpr std::uint8_t erase_to_end = 5;
inline constexpr std::uint8_t word_right = 6;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t line_feed = 10;
inline constexpr std::uint8_t home = 11;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t end = 14;
inline constexpr std::uint8_t insert = 18;
inline constexpr std::uint8_t key_line = 20;
inline constexpr std::uint8_t erase_line = 21;
inline constexpr std::uint8_t right = 28;
inline constexpr std::uint8_t left = 29;
inline constexpr std::uint8_t delete_key = 127;
}  // namespace commands

// The Key table: a PC key (character code, and scan code for keys without a character).
EditCode key_code(platform::Key key);

// The Byte table: one byte of standard input when it is not the console.
EditCode byte_code(std::uint8_t byte);

}  // namespace degcalc::input
