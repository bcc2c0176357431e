// The Key table row by row, and the Byte table byte by byte: which PC key or input byte
// becomes which editing code.
#include "input/edit_codes.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace degcalc::input {
namespace {

// Renders a code as its kind's name and its number, so that one string comparison checks both
// fields and a failed expectation prints something readable. The same number under two kinds stays
// distinct: 26 as a character gives "character 26", as a command "command 26".
std::string describe(EditCode c) {
  // Indexed by the numeric value of the kind, so the names must stand in the order of the
  // enumerators, from 0 to 4. A further kind needs its name here too, or the lookup reads past the
  // array.
  static const char* const kinds[] = {"character", "command", "refused", "nothing", "function key"};
  // The longest name with a ten-digit number takes 24 bytes, terminator included, so no text is
  // cut short.
  char text[48];
  std::snprintf(text, sizeof text, "%s %u", kinds[static_cast<int>(c.kind)], c.value);
  return text;
}

// One key press and the code it must give. The name takes no part in the comparison; it only
// labels a failure.
struct KeyRow {
  const char* name;
  // The character first, then the scan code. Neither is enough alone: {9, 0x0F} is Tab but {0,
  // 0x0F} is Shift-Tab, and {0xE0, 0} is a typed character while {0xE0, 0x4B} is a cursor key.
  platform::Key key;
  // Refused and nothing are different results, and a row that expects one fails on the other.
  EditCode expected;
};

// Several keys may share a code, and a number does not settle its kind: Ctrl-Z expects character
// 26, while Ctrl-PgDn expects command 26. The order of the rows has no effect on the test.
const std::vector<KeyRow> key_rows = {
    {"a", {'a', 0x1E}, character('a')},
    {"blank", {' ', 0x39}, character(' ')},
    {"e acute (130)", {0x82, 0}, character(0x82)},
    {"n tilde (164)", {0xA4, 0}, character(0xA4)},
    {"character 254", {254, 0}, character(254)},
    {"character 255", {255, 0}, character(255)},
    {"character 253 (superscript two)", {253, 0}, nothing},
    {"alpha typed (224, no scan code)", {0xE0, 0}, character(0xE0)},
    {"Ctrl-Backspace (127)", {127, 0x0E}, character(127)},
    {"Ctrl-A", {1, 0x1E}, character(1)},
    {"Ctrl-D", {4, 0x20}, character(4)},
    {"Ctrl-O", {15, 0x18}, character(15)},
    {"Ctrl-P", {16, 0x19}, character(16)},
    {"Ctrl-Q", {17, 0x10}, character(17)},
    {"Ctrl-S", {19, 0x1F}, character(19)},
    {"Ctrl-V", {22, 0x2F}, character(22)},
    {"Ctrl-W", {23, 0x11}, character(23)},
    {"Ctrl-X", {24, 0x2D}, character(24)},
    {"Ctrl-Y", {25, 0x15}, character(25)},
    {"Ctrl-Z", {26, 0x2C}, character(26)},
    {"Enter", {13, 0x1C}, command(commands::enter)},
    {"Ctrl-M", {13, 0x32}, command(commands::enter)},
    {"Ctrl-Enter", {10, 0x1C}, command(commands::line_feed)},
    {"Ctrl-J", {10, 0x24}, command(commands::line_feed)},
    {"Backspace", {8, 0x0E}, command(commands::backspace)},
    {"Ctrl-H", {8, 0x23}, command(commands::backspace)},
    {"Tab", {9, 0x0F}, command(commands::tab)},
    {"Ctrl-I", {9, 0x17}, command(commands::tab)},
    {"Del", {0, 0x53}, command(commands::delete_key)},
    {"Ins", {0, 0x52}, command(commands::insert)},
    {"Ctrl-R", {18, 0x13}, command(commands::insert)},
    {"Left", {0, 0x4B}, command(commands::left)},
    {"Ctrl-]", {29, 0x1B}, command(commands::left)},
    {"Right", {0, 0x4D}, command(commands::right)},
    {"Ctrl-\\", {28, 0x2B}, command(commands::right)},
    {"Home", {0, 0x47}, command(commands::home)},
    {"Ctrl-K", {11, 0x25}, command(commands::home)},
    {"End", {0, 0x4F}, command(commands::end)},
    {"Ctrl-N", {14, 0x31}, command(commands::end)},
    {"Ctrl-Left", {0, 0x73}, command(commands::word_left)},
    {"Ctrl-B", {2, 0x30}, command(commands::word_left)},
    {"Ctrl-Right", {0, 0x74}, command(commands::word_right)},
    {"Ctrl-F", {6, 0x21}, command(commands::word_right)},
    {"Ctrl-End", {0, 0x75}, command(commands::erase_to_end)},
    {"Ctrl-E", {5, 0x12}, command(commands::erase_to_end)},
    {"Esc", {27, 0x01}, command(commands::erase_line)},
    {"Ctrl-U", {21, 0x16}, command(commands::erase_line)},
    {"Ctrl-T", {20, 0x14}, command(commands::key_line)},
    {"Ctrl-C", {3, 0x2E}, command(commands::break_key)},
    {"Ctrl-Break", {0, 0}, command(commands::break_key)},
    // Command numbers that the Commands table lacks.
    {"Ctrl-G", {7, 0x22}, command(7)},
    {"Ctrl-L", {12, 0x26}, command(12)},
    {"Ctrl-^", {30, 0x07}, command(30)},
    {"Ctrl-_", {31, 0x0C}, command(31)},
    {"Up", {0, 0x48}, command(30)},
    {"Down", {0, 0x50}, command(31)},
    {"Ctrl-Home", {0, 0x77}, command(12)},
    {"Ctrl-PgDn", {0, 0x76}, command(26)},
    {"PgUp", {0, 0x49}, refused},
    {"PgDn", {0, 0x51}, refused},
    {"Ctrl-PgUp", {0, 0x84}, refused},
    {"Shift-Tab", {0, 0x0F}, refused},
    {"Ctrl-2", {0, 0x03}, refused},
    {"Ctrl-PrtSc", {0, 0x72}, refused},
    {"Alt-1", {0, 0x78}, refused},
    {"Alt-0", {0, 0x81}, refused},
    {"Alt-minus", {0, 0x82}, refused},
    {"Alt-equals", {0, 0x83}, refused},
    {"Shift-F1", {0, 0x54}, refused},
    {"Alt-F10", {0, 0x71}, refused},
    {"Shift-F11", {0, 0x87}, refused},
    {"Alt-F12", {0, 0x8C}, refused},
    {"Alt-Q", {0, 0x10}, refused},
    {"Alt-P", {0, 0x19}, refused},
    {"Alt-A", {0, 0x1E}, refused},
    {"Alt-L", {0, 0x26}, refused},
    {"Alt-Z", {0, 0x2C}, refused},
    {"Alt-M", {0, 0x32}, refused},
    {"F1", {0, 0x3B}, function_key(1)},
    {"F10", {0, 0x44}, function_key(10)},
    {"F11", {0, 0x85}, function_key(11)},
    {"F12", {0, 0x86}, function_key(12)},
    {"Alt-Backspace", {0, 0x0E}, nothing},
    {"Ctrl-Up", {0, 0x8D}, nothing},
    {"Alt-[ (punctuation)", {0, 0x1A}, nothing},
    {"Alt-; (punctuation)", {0, 0x27}, nothing},
    {"Alt-, (punctuation)", {0, 0x33}, nothing},
    {"Alt-Enter", {0, 0x1C}, nothing},
    {"Ctrl-Tab", {0, 0x94}, nothing},
    // The separate cursor block of an enhanced keyboard.
    {"grey Left", {0xE0, 0x4B}, command(commands::left)},
    {"grey Up", {0xE0, 0x48}, command(30)},
    {"grey Del", {0xE0, 0x53}, command(commands::delete_key)},
    {"grey Ctrl-End", {0xE0, 0x75}, command(commands::erase_to_end)},
};

// Expectations do not stop the loop, so one run reports each row that disagrees, by its name.
TEST(KeyTable, EveryRow) {
  for (const KeyRow& row : key_rows)
    EXPECT_EQ(describe(key_code(row.key)), describe(row.expected)) << row.name;
}

// The Byte table as the system states it, one letter a byte, 32 bytes a line, written apart
// from the rows the code expands: c the byte as a character, m the command of the byte's
// number, r refused, e the command Erase line, z the character 254.
constexpr const char* byte_table[8] = {
    "zcmmcmmrmmmmrmmcccmcmmcccccemmrr",
    "cccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccc",
    "ccccccccccccccccccccccccccccccrc",
};

EditCode stated_code(int byte) {
  // Lossless for 0 to 255; letters c and m both carry this number on unchanged.
  const auto own = static_cast<std::uint8_t>(byte);
  switch (byte_table[byte / 32][byte % 32]) {
    case 'c': return character(own);
    case 'm': return command(own);
    case 'r': return refused;
    case 'e': return command(commands::erase_line);
    // The one letter whose character differs from the byte: byte 0 gives character 254, though
    // byte 254 itself is refused.
    case 'z': return character(254);
    // A mistyped letter is recorded as a failure in its own right; the value returned only lets
    // the caller's comparison go on.
    default: ADD_FAILURE() << "no letter for byte " << byte; return nothing;
  }
}

// Bytes do not follow the key rows throughout: 7 and 12 are refused here, yet Ctrl-G and Ctrl-L
// give commands 7 and 12. The two tables therefore have to be kept separately.
TEST(ByteTable, EveryByte) {
  // Asserted before any lookup, because in a line that is too short a column could fall on the
  // terminator or beyond it.
  for (int line = 0; line < 8; ++line) ASSERT_EQ(std::strlen(byte_table[line]), 32u) << "line " << line;
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(describe(byte_code(static_cast<std::uint8_t>(byte))), describe(stated_code(byte)))
        << "byte " << byte;
}

}  // namespace
}  // namespace degcalc::input
