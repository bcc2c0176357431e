// The key decoder's tables: terminal key sequences, the PC codes of each key with its
// modifiers, and the PC keyboard's key caps. The data lives in key_table.cpp.
#pragma once
#include <cstdint>
#include <span>

#include "platform/console.hpp"

namespace degcalc::platform::posix {

// The keys that terminals send as escape sequences.
enum class TerminalKey : std::uint8_t {
  up, down, right, left, home, end, page_up, page_down, insert, del, centre,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  tab, enter, backspace, escape,
};

// Modifier bits as terminals number them: the modifier parameter minus one.
enum Modifier : std::uint8_t { shift = 1, alt = 2, ctrl = 4 };

// The number of a form that matches only a sequence with no parameter at all.
inline constexpr int no_parameter = 0;

// How a sequence starts: CSI (ESC [), SS3 (ESC O) or the Linux console's ESC [ [.
enum class Introducer : std::uint8_t { csi, ss3, linux_function };

// One sequence: introducer, first parameter, final byte. Number 1 also matches an absent
// parameter; number 0 matches only a sequence with no parameter at all (st's CSI P is Delete,
// CSI 1;2 P is Shift-F1). Some forms carry a modifier of their own (rxvt's $ ^ @, lower-case
// arrows, st's keypad-off forms).
struct SequenceForm {
  Introducer introducer;
  int number;
  char final_byte;
  TerminalKey key;
  std::uint8_t modifiers;
};

// The PC's key for each terminal key, plain and with Shift, Ctrl or Alt.
struct PcCodes {
  TerminalKey key;
  Key plain, with_shift, with_ctrl, with_alt;
};

// A key of the PC keyboard's typewriter block: its scan code and its two characters.
struct KeyCap {
  std::uint8_t scan;
  char plain;
  char shifted;
};

// A key of the numeric keypad that types a character, as application keypad mode sends it
// (SS3 and this final byte).
struct KeypadCharacter {
  char final_byte;
  Key key;
};

std::span<const SequenceForm> sequence_forms();
std::span<const KeypadCharacter> keypad_characters();
const PcCodes& pc_codes(TerminalKey key);
std::span<const KeyCap> key_caps();

}  // namespace degcalc::platform::posix
