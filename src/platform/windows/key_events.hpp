// Windows console key events to PC keys: the virtual key, scan code, character and control
// state of one KEY_EVENT_RECORD become the character code and scan code that the PC keyboard
// gives for the same key. Pure (no Windows headers), so its tables are tested on every build.
//
// What the mapping decides:
// - Keys without a character (cursor block, keypad with NumLock off, F1 to F12, Ins, Del)
//   are found by virtual key, or by scan code when the virtual key is 0; the grey cursor
//   block gives the same codes as the keypad's.
// - Alt with a letter, a digit, minus or equals gives the PC's Alt code (by virtual key, so
//   the key is the one whose cap shows the letter); Alt with other typewriter keys gives the
//   key's scan code, which the line editor drops.
// - Ctrl and Alt together with a printable character is AltGr: the character is typed.
// - Alt with keypad digits: the console composes the character itself and hands it over in
//   the key-up event of Alt; the digits themselves are dropped.
// - Ctrl-Break is not a key event here: the console reports it through its control handler
//   (its VK_CANCEL event, where a console delivers one too, is dropped so that one Ctrl-Break
//   is one break key). Ctrl-PrtSc is mapped where the console delivers it.
// - A typed character that code page 437 lacks becomes refused_key, which beeps; so does a
//   character outside the Basic Multilingual Plane (its second surrogate is dropped).
#pragma once
#include <cstdint>
#include <optional>

#include "platform/console.hpp"
#include "platform/keys.hpp"

namespace degcalc::platform::windows {

// The fields of a KEY_EVENT_RECORD that decide the key.
struct KeyEvent {
  bool key_down = true;
  std::uint16_t virtual_key = 0;  // wVirtualKeyCode
  std::uint16_t scan_code = 0;    // wVirtualScanCode
  char16_t character = 0;         // uChar.UnicodeChar
  std::uint32_t control_state = 0;  // dwControlKeyState
};

// dwControlKeyState bits, as the console API defines them.
namespace control {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t num_lock = 0x0020;
inline constexpr std::uint32_t scroll_lock = 0x0040;
inline constexpr std::uint32_t caps_lock = 0x0080;
inline constexpr std::uint32_t enhanced_key = 0x0100;
}  // namespace control

// The PC key of one event, or nothing for an event that is no key of its own (key-up
// events, Shift, Ctrl, Alt and the lock keys alone, dead keys, Ctrl-Break's event).
std::optional<Key> pc_key(const KeyEvent& event);

}  // namespace degcalc::platform::windows
