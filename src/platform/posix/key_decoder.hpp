// Terminal input to PC keys: one key (or one dropped sequence) at a time from the front of
// the bytes a terminal sent. Pure: the terminal layer supplies the bytes and the timing.
//
// Both keypad modes are decoded, and the program never switches keypad transmit mode (smkx /
// rmkx): keys typed ahead of the run arrive in whatever mode the shell left the terminal in,
// so the forms of both modes must be known anyway; leaving the mode alone adds no terminal
// state that every ending, signals included, would have to put back, and a run killed
// outright leaves the shell's keys as they were. What each terminal sends in each mode is
// recorded from real key events by tests/emulators (its emulator_keys target).
//
// Where a terminal sends one key as another, the decoder cannot tell them apart and takes
// the other: Ctrl-Enter arrives as Enter everywhere except through xterm's modifyOtherKeys
// and kitty's CSI u forms; the keypad's Enter of alacritty and of tmux (with keypad transmit
// off) arrives as LF, which is Ctrl-J, the Line feed command; Ctrl-Tab arrives as Tab;
// rxvt's Shift-F1 and Shift-F2 are its F11 and F12; where Alt sets the eighth bit (inside tmux
// and GNU screen run in xterm or mlterm; in those terminals themselves the console has Alt
// send ESC and the key while it runs, alt_escape.hpp), Alt with a letter or digit types the
// character that makes.
// What a terminal cannot send: Ctrl-Break (no terminal has it; Ctrl-C is the break key),
// Ctrl-PrtSc, and Ctrl-Backspace where the terminal sends 0x08 for it, since 0x08 is also
// Backspace on many terminals.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/console.hpp"
#include "platform/keys.hpp"

namespace degcalc::platform::posix {

// How bytes from 0x80 up are read: UTF-8, or one byte per character (ISO 8859-1) on a
// terminal whose locale is not UTF-8.
enum class InputEncoding : std::uint8_t { utf8, latin1 };

// Esc alone is Esc when no further byte follows within this time.
inline constexpr int escape_wait_milliseconds = 30;

struct Decoded {
  enum Status : std::uint8_t {
    found,       // `key` is the key; `length` bytes were used
    nothing,     // `length` bytes form a sequence that stands for no PC key: drop them
    incomplete,  // the bytes may be the start of a longer sequence: wait for more
  } status = incomplete;
  std::size_t length = 0;
  Key key{};
};

// Decodes the key at the front of `bytes` (not empty). With `more_may_follow` false (the
// wait for further bytes is over) nothing is incomplete: ESC alone is Esc, ESC [ alone is
// Alt-[, a cut-off sequence is dropped, a cut-off UTF-8 character is refused.
Decoded decode_key(std::span<const std::uint8_t> bytes, bool more_may_follow,
                   InputEncoding encoding = InputEncoding::utf8);

}  // namespace degcalc::platform::posix
