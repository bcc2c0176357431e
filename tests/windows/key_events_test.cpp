// Console key events, as the Windows console reports them, against the PC key they stand for
// and the editing code that key gets from the line editor.
#include "platform/windows/key_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/key_rows.hpp"
#include "input/edit_codes.hpp"

namespace degcalc::platform::windows {
namespace {

using input::EditCode;
using input::character;
using input::command;
using input::function_key;
using input::nothing;
using input::refused;
namespace commands = input::commands;

// These short names stand for bits of the console's control key state and are joined with | in the
// rows. The state has a single Shift bit for both Shift keys, so no row tells left from right.
constexpr std::uint32_t shift = control::shift;
// The Ctrl rows use the left key's bit. When the console sends no character, the letter must be
// worked out from the virtual key: Ctrl-Q arriving with character 0 still expects 17, which is 'Q'
// (81) minus 64.
constexpr std::uint32_t ctrl = control::left_ctrl;
// Right Ctrl has a bit of its own, so a mapping that tested only the left bit would miss it. The
// Ctrl-C row with this bit expects the same Key{3, 0x2E} and break command as the left key.
constexpr std::uint32_t right_ctrl = control::right_ctrl;
// Left Alt held by itself suppresses the character even though the console still reports one:
// Alt-A arrives with u'a' but expects Key{0, 0x1E}. Right Alt appears only as part of AltGr below.
constexpr std::uint32_t alt = control::left_alt;
// Windows reports AltGr as right Alt together with left Ctrl, so both bits are needed to imitate
// it. With the pair set, the typed character must win over the Ctrl and Alt rules: Q with u'@'
// expects Key{'@', 0}, neither Ctrl-Q's 17 nor an Alt key with byte 0.
constexpr std::uint32_t alt_gr = control::right_alt | control::left_ctrl;
// The flag also comes with keypad Enter, the Windows key and PrtSc. It must not change the
// resulting key: Left with it and keypad Left without it both expect Key{0, 0x4B}.
constexpr std::uint32_t grey = control::enhanced_key;  // the separate cursor block
// This bit reports a lock that is on, not a key being held, so it must not count as a modifier.
// Keypad 4 with it set still expects plain '4' with scan code 0x4B.
constexpr std::uint32_t num_lock = control::num_lock;

using Row = key_rows::Row<KeyEvent>;

// Builds a key press; a state left out means no modifiers or locks, and character 0 means the
// console supplied no text. The virtual key follows the keyboard layout while the scan code
// follows the position of the key, and rows may make them disagree: Alt-Q on a French keyboard has
// virtual key 'A' at scan 0x10 and expects 0x1E, the PC scan code of A.
KeyEvent down(std::uint16_t virtual_key, std::uint16_t scan, char16_t character,
              std::uint32_t state = 0) {
  // The values go in by position. Virtual key and scan code have the same type, so swapping them
  // would still compile and quietly test a different key.
  return {true, virtual_key, scan, character, state};
}
// Builds a key release. Releases normally give no key, even with a character attached, as the row
// for a going up shows. The exception is Alt, virtual key 0x12, whose release delivers the
// character composed on the keypad: u'é' there expects Key{0x82, 0}.
KeyEvent up(std::uint16_t virtual_key, std::uint16_t scan, char16_t character,
            std::uint32_t state = 0) {
  // Only the leading false sets this event apart from the press with the same arguments.
  return {false, virtual_key, scan, character, state};
}

// Each row holds a label, the console event, the expected PC key as character byte and scan code,
// and the expected edit code. Rows expecting std::nullopt leave the edit code out, since no key
// reaches the editor. That differs from nothing, where a key arrives but has no effect, and from
// refused, which also needs a key. The surrogate pair shows why this matters: 0xD83D expects
// refused_key and 0xDE00 expects no key, so one unsupported character beeps once, not twice.
// Modified keys may change scan code: Left is 0x4B, Ctrl-Left 0x73.
const std::vector<Row> rows = {
    // Typed characters.
    {"a", down('A', 0x1E, u'a'), Key{'a', 0x1E}, character('a')},
    {"Shift-A", down('A', 0x1E, u'A', shift), Key{'A', 0x1E}, character('A')},
    {"blank", down(0x20, 0x39, u' '), Key{' ', 0x39}, character(' ')},
    {"e acute on a French keyboard", down('2', 0x03, u'é'), Key{0x82, 0}, character(0x82)},
    {"sharp s on a German keyboard", down(0xDB, 0x0C, u'ß'), Key{0xE1, 0}, character(0xE1)},
    {"alpha is a character, not the cursor block", down(0, 0, u'α'), Key{0xE0, 0}, character(0xE0)},
    {"superscript two does nothing", down(0xDC, 0x29, u'²'), Key{0xFD, 0}, nothing},
    {"pasted character without a key", down(0, 0, u'7'), Key{'7', 0}, character('7')},
    {"character without a code page 437 byte beeps", down(0, 0, u'€'), refused_key, refused},
    {"first half of a character beyond 16 bits beeps", down(0, 0, u'\xD83D'), refused_key, refused},
    {"second half of a character beyond 16 bits", down(0, 0, u'\xDE00'), std::nullopt},
    {"AltGr-Q types at sign", down('Q', 0x10, u'@', alt_gr), Key{'@', 0}, character('@')},
    {"AltGr-E types euro sign, which beeps", down('E', 0x12, u'€', alt_gr), refused_key, refused},
    {"AltGr-8 types left bracket", down('8', 0x09, u'[', alt_gr), Key{'[', 0}, character('[')},
    // Control characters and Ctrl combinations.
    {"Enter", down(0x0D, 0x1C, u'\r'), Key{13, 0x1C}, command(commands::enter)},
    {"keypad Enter", down(0x0D, 0x1C, u'\r', grey), Key{13, 0x1C}, command(commands::enter)},
    {"Ctrl-Enter", down(0x0D, 0x1C, u'\n', ctrl), Key{10, 0x1C}, command(commands::line_feed)},
    {"Backspace", down(0x08, 0x0E, u'\b'), Key{8, 0x0E}, command(commands::backspace)},
    {"Ctrl-Backspace places 127", down(0x08, 0x0E, u'\x7F', ctrl), Key{127, 0x0E}, character(127)},
    {"Alt-Backspace", down(0x08, 0x0E, 0, alt), Key{0, 0x0E}, nothing},
    {"Tab", down(0x09, 0x0F, u'\t'), Key{9, 0x0F}, command(commands::tab)},
    {"Shift-Tab", down(0x09, 0x0F, 0, shift), Key{0, 0x0F}, refused},
    {"Esc", down(0x1B, 0x01, u'\x1B'), Key{27, 0x01}, command(commands::erase_line)},
    {"Ctrl-A", down('A', 0x1E, u'\x01', ctrl), Key{1, 0x1E}, character(1)},
    {"Ctrl-B", down('B', 0x30, u'\x02', ctrl), Key{2, 0x30}, command(commands::word_left)},
    {"Ctrl-C", down('C', 0x2E, u'\x03', ctrl), Key{3, 0x2E}, command(commands::break_key)},
    {"Ctrl-C with the right Ctrl", down('C', 0x2E, u'\x03', right_ctrl), Key{3, 0x2E},
     command(commands::break_key)},
    {"Ctrl-C as a bare control character", down(0, 0, u'\x03'), Key{3, 0},
     command(commands::break_key)},
    {"Ctrl-G", down('G', 0x22, u'\x07', ctrl), Key{7, 0x22}, command(7)},
    {"Ctrl-T", down('T', 0x14, u'\x14', ctrl), Key{20, 0x14}, command(commands::key_line)},
    {"Ctrl-Z", down('Z', 0x2C, u'\x1A', ctrl), Key{26, 0x2C}, character(26)},
    {"Ctrl-Shift-Z", down('Z', 0x2C, u'\x1A', ctrl | shift), Key{26, 0x2C}, character(26)},
    {"Ctrl-Q without its character", down('Q', 0x10, 0, ctrl), Key{17, 0x10}, character(17)},
    {"Ctrl-2", down('2', 0x03, 0, ctrl), Key{0, 0x03}, refused},
    {"Ctrl-6", down('6', 0x07, u'\x1E', ctrl), Key{30, 0x07}, command(30)},
    {"Ctrl-minus", down(0xBD, 0x0C, u'\x1F', ctrl), Key{31, 0x0C}, command(31)},
    {"Ctrl-left bracket", down(0xDB, 0x1A, u'\x1B', ctrl), Key{27, 0x1A}, command(commands::erase_line)},
    {"Ctrl-right bracket", down(0xDD, 0x1B, u'\x1D', ctrl), Key{29, 0x1B}, command(commands::left)},
    {"Ctrl-backslash", down(0xDC, 0x2B, u'\x1C', ctrl), Key{28, 0x2B}, command(commands::right)},
    {"Ctrl-comma gives nothing", down(0xBC, 0x33, 0, ctrl), std::nullopt},
    // The cursor keys, grey and on the keypad with NumLock off.
    {"Left", down(0x25, 0x4B, 0, grey), Key{0, 0x4B}, command(commands::left)},
    {"keypad Left", down(0x25, 0x4B, 0), Key{0, 0x4B}, command(commands::left)},
    {"Right", down(0x27, 0x4D, 0, grey), Key{0, 0x4D}, command(commands::right)},
    {"Shift-Right", down(0x27, 0x4D, 0, grey | shift), Key{0, 0x4D}, command(commands::right)},
    {"Up", down(0x26, 0x48, 0, grey), Key{0, 0x48}, command(30)},
    {"Down", down(0x28, 0x50, 0, grey), Key{0, 0x50}, command(31)},
    {"Home", down(0x24, 0x47, 0, grey), Key{0, 0x47}, command(commands::home)},
    {"Home without a virtual key", down(0, 0x47, 0), Key{0, 0x47}, command(commands::home)},
    {"End", down(0x23, 0x4F, 0, grey), Key{0, 0x4F}, command(commands::end)},
    {"PgUp", down(0x21, 0x49, 0, grey), Key{0, 0x49}, refused},
    {"PgDn", down(0x22, 0x51, 0), Key{0, 0x51}, refused},
    {"Ins", down(0x2D, 0x52, 0, grey), Key{0, 0x52}, command(commands::insert)},
    {"Del", down(0x2E, 0x53, 0, grey), Key{0, 0x53}, command(commands::delete_key)},
    {"keypad Del", down(0x2E, 0x53, 0), Key{0, 0x53}, command(commands::delete_key)},
    {"keypad 5", down(0x0C, 0x4C, 0), Key{0, 0x4C}, nothing},
    {"Ctrl-Left", down(0x25, 0x4B, 0, grey | ctrl), Key{0, 0x73}, command(commands::word_left)},
    {"Ctrl-Right", down(0x27, 0x4D, 0, grey | ctrl), Key{0, 0x74}, command(commands::word_right)},
    {"Ctrl-End", down(0x23, 0x4F, 0, ctrl), Key{0, 0x75}, command(commands::erase_to_end)},
    {"Ctrl-Home", down(0x24, 0x47, 0, grey | ctrl), Key{0, 0x77}, command(12)},
    {"Ctrl-PgDn", down(0x22, 0x51, 0, grey | ctrl), Key{0, 0x76}, command(26)},
    {"Ctrl-PgUp", down(0x21, 0x49, 0, grey | ctrl), Key{0, 0x84}, refused},
    {"Ctrl-Up", down(0x26, 0x48, 0, grey | ctrl), Key{0, 0x8D}, nothing},
    {"Alt-Left", down(0x25, 0x4B, 0, grey | alt), Key{0, 0x9B}, nothing},
    // The keypad with NumLock on.
    {"keypad 4", down(0x64, 0x4B, u'4', num_lock), Key{'4', 0x4B}, character('4')},
    {"keypad point", down(0x6E, 0x53, u'.', num_lock), Key{'.', 0x53}, character('.')},
    {"keypad plus", down(0x6B, 0x4E, u'+'), Key{'+', 0x4E}, character('+')},
    // Function keys.
    {"F1", down(0x70, 0x3B, 0), Key{0, 0x3B}, function_key(1)},
    {"F10", down(0x79, 0x44, 0), Key{0, 0x44}, function_key(10)},
    {"F11", down(0x7A, 0x57, 0), Key{0, 0x85}, function_key(11)},
    {"F12", down(0x7B, 0x58, 0), Key{0, 0x86}, function_key(12)},
    {"Shift-F1", down(0x70, 0x3B, 0, shift), Key{0, 0x54}, refused},
    {"Ctrl-F5", down(0x74, 0x3F, 0, ctrl), Key{0, 0x62}, refused},
    {"Alt-F10", down(0x79, 0x44, 0, alt), Key{0, 0x71}, refused},
    {"Shift-F11", down(0x7A, 0x57, 0, shift), Key{0, 0x87}, refused},
    {"Alt-F12", down(0x7B, 0x58, 0, alt), Key{0, 0x8C}, refused},
    // Alt with the typewriter keys.
    {"Alt-A", down('A', 0x1E, u'a', alt), Key{0, 0x1E}, refused},
    {"Alt-P", down('P', 0x19, u'p', alt), Key{0, 0x19}, refused},
    {"Alt-Z", down('Z', 0x2C, u'z', alt), Key{0, 0x2C}, refused},
    {"Alt-M", down('M', 0x32, u'm', alt), Key{0, 0x32}, refused},
    {"Alt-Q on a French keyboard is Alt-A", down('A', 0x10, u'a', alt), Key{0, 0x1E}, refused},
    {"Alt-1", down('1', 0x02, u'1', alt), Key{0, 0x78}, refused},
    {"Alt-9", down('9', 0x0A, u'9', alt), Key{0, 0x80}, refused},
    {"Alt-0", down('0', 0x0B, u'0', alt), Key{0, 0x81}, refused},
    {"Alt-minus", down(0xBD, 0x0C, u'-', alt), Key{0, 0x82}, refused},
    {"Alt-equals", down(0xBB, 0x0D, u'=', alt), Key{0, 0x83}, refused},
    {"Alt-comma", down(0xBC, 0x33, u',', alt), Key{0, 0x33}, nothing},
    {"Alt-Enter", down(0x0D, 0x1C, u'\r', alt), Key{0, 0x1C}, nothing},
    // Alt with keypad digits: the digits are dropped, the character comes as Alt goes up.
    {"Alt with keypad 1", down(0x61, 0x4F, 0, alt | num_lock), std::nullopt},
    {"Alt going up with the composed e acute", up(0x12, 0x38, u'é', num_lock), Key{0x82, 0},
     character(0x82)},
    {"Alt going up without a character", up(0x12, 0x38, 0), std::nullopt},
    // Ctrl-Break (through the control handler) and Ctrl-PrtSc.
    {"Ctrl-Break's own event", down(0x03, 0x46, 0, ctrl | grey), std::nullopt},
    {"Ctrl-PrtSc", down(0x2C, 0x37, 0, ctrl | grey), Key{0, 0x72}, refused},
    {"PrtSc alone", down(0x2C, 0x37, 0, grey), std::nullopt},
    // No key of their own.
    {"Shift alone", down(0x10, 0x2A, 0, shift), std::nullopt},
    {"Ctrl alone", down(0x11, 0x1D, 0, ctrl), std::nullopt},
    {"Alt alone", down(0x12, 0x38, 0, alt), std::nullopt},
    {"CapsLock", down(0x14, 0x3A, 0), std::nullopt},
    {"Windows key", down(0x5B, 0x5B, 0, grey), std::nullopt},
    {"a going up", up('A', 0x1E, u'a'), std::nullopt},
    {"dead key", down(0xDD, 0x0D, 0), std::nullopt},
};

// The fixture holds no state, and GoogleTest makes a fresh one for each row, so a failing row does
// not keep the later ones from running.
class KeyEvents : public testing::TestWithParam<Row> {};

// Only the event goes into pc_key; the expected values stay out of the conversion. The whole row
// is then passed on with the result, because it carries both the expected key and the expected
// edit code.
TEST_P(KeyEvents, GiveThePcKey) { key_rows::expect_row(GetParam(), pc_key(GetParam().event)); }

// Turns every table row into a separate test, so a new row needs no further registration.
// GoogleTest wants parameter names that are unique and made of letters, digits and underscores, so
// labels such as "Shift-A" cannot serve unchanged and row_name supplies the names.
INSTANTIATE_TEST_SUITE_P(Console, KeyEvents, testing::ValuesIn(rows), key_rows::row_name<KeyEvent>);

}  // namespace
}  // namespace degcalc::platform::windows
