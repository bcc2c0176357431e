// Browser key events to PC keys: the `key`, `code`, modifiers and location of one keydown
// become the character code and scan code that the PC keyboard gives for the same key. Pure
// (no browser, no emscripten), so its tables are tested on every build.
//
// What the mapping decides:
// - Keys without a character (the cursor block, F1 to F12, Ins, Del, the keypad with NumLock
//   off) are found by their `key` name, so the keypad's Home (code Numpad7, key "Home") is
//   the grey Home, as on the PC.
// - Ctrl with a letter gives the letter's control character; the letter is the one the layout
//   puts on the key (`key`), or, where the layout has no Latin letter there, the physical key
//   (`code`). Ctrl with 2, 6, minus, the brackets and the backslash give the PC's codes.
// - Alt with a letter, a digit, minus or equals gives the PC's Alt code, found by the physical
//   key; Alt with another typewriter key gives that key's scan code, which the line editor
//   drops.
// - AltGr (the AltGraph state, or Ctrl with Alt) with a printable character types it.
// - Ctrl-C is the character 3 (the break key of the line editor); Ctrl-Break (code Pause with
//   Ctrl) is the all-zero key.
// - A typed character that code page 437 lacks becomes refused_key, which beeps.
// - Keys that are no PC key (Shift, Ctrl, Alt, the lock keys alone, Pause alone, dead keys,
//   an IME's keys) and every key with Meta (the system's own shortcuts) are not taken: the
//   browser keeps its own action for them.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console.hpp"
#include "platform/keys.hpp"

namespace degcalc::platform::web {

// KeyboardEvent.location of a key on the numeric keypad.
inline constexpr int numpad_location = 3;

// The fields of a keydown event that decide the key. `key` and `code` are UTF-8.
struct BrowserKey {
  std::string_view key;
  std::string_view code;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool alt_graph = false;  // getModifierState("AltGraph")
  int location = 0;
};

// The PC key of one keydown, or nothing for a key that the program does not take.
std::optional<Key> pc_key(const BrowserKey& event);

}  // namespace degcalc::platform::web
