// The Key table and the Byte table as data: rows of byte ranges, expanded once into
// 256-entry lookup arrays at compile time.
#include "input/edit_codes.hpp"

#include <array>
#include <span>

namespace degcalc::input {
namespace {

// How a row's code applies to each byte of its range.
enum class Step : std::uint8_t {
  fixed,    // the code as written
  own,      // the byte itself is the character or the command number
  counted,  // the value counts up from the first byte of the range (F1, F2, ...)
};

struct Row {
  std::uint8_t first;
  std::uint8_t last;
  EditCode code;
  Step step = Step::fixed;
};

constexpr EditCode placed{EditKind::character, 0};  // with Step::own
constexpr EditCode same_command{EditKind::command, 0};

// Control characters 1 to 31 that are placed in the line like any character, and those
// that are the command of their own number. Shared by the keyboard and the byte stream.
constexpr Row placed_controls[] = {
    {1, 1, placed, Step::own},    // Ctrl-A
    {4, 4, placed, Step::own},    // Ctrl-D
    {15, 17, placed, Step::own},  // Ctrl-O, Ctrl-P, Ctrl-Q
    {19, 19, placed, Step::own},  // Ctrl-S
    {22, 26, placed, Step::own},  // Ctrl-V to Ctrl-Z
};
constexpr Row command_controls[] = {
    {2, 3, same_command, Step::own},    // Word left, Break
    {5, 6, same_command, Step::own},    // Erase to end, Word right
    {8, 11, same_command, Step::own},   // Backspace, Tab, Line feed, Home
    {13, 14, same_command, Step::own},  // Enter, End
    {18, 18, same_command, Step::own},  // Insert
    {20, 21, same_command, Step::own},  // Key line, Erase line
    {27, 27, command(commands::erase_line)},  // Esc
    {28, 29, same_command, Step::own},  // Right, Left
};

// Keys with a character. Ctrl-G, Ctrl-L, Ctrl-^ and Ctrl-_ give command numbers that the
// Commands table lacks, so carrying them out beeps.
constexpr Row keyboard_characters[] = {
    {7, 7, same_command, Step::own},
    {12, 12, same_command, Step::own},
    {30, 31, same_command, Step::own},
    {32, 252, placed, Step::own},
    {253, 253, nothing},  // the ² key
    {254, 255, placed, Step::own},
};

// Keys without a character, by PC scan code. Codes not listed do nothing (Alt with a
// punctuation key, Alt-Backspace, Ctrl-Up, ...).
constexpr Row keyboard_scan_codes[] = {
    {0x00, 0x00, command(commands::break_key)},  // Ctrl-Break
    {0x03, 0x03, refused},                        // Ctrl-2
    {0x0F, 0x0F, refused},                        // Shift-Tab
    {0x10, 0x19, refused},                        // Alt-Q to Alt-P
    {0x1E, 0x26, refused},                        // Alt-A to Alt-L
    {0x2C, 0x32, refused},                        // Alt-Z to Alt-M
    {0x3B, 0x44, function_key(1), Step::counted}, // F1 to F10
    {0x47, 0x47, command(commands::home)},
    {0x48, 0x48, command(30)},  // Up: the number of Ctrl-^, not a command
    {0x49, 0x49, refused},      // PgUp
    {0x4B, 0x4B, command(commands::left)},
    {0x4D, 0x4D, command(commands::right)},
    {0x4F, 0x4F, command(commands::end)},
    {0x50, 0x50, command(31)},  // Down: the number of Ctrl-_, not a command
    {0x51, 0x51, refused},      // PgDn
    {0x52, 0x52, command(commands::insert)},
    {0x53, 0x53, command(commands::delete_key)},
    {0x54, 0x71, refused},  // Shift, Ctrl and Alt with F1 to F10
    {0x72, 0x72, refused},  // Ctrl-PrtSc
    {0x73, 0x73, command(commands::word_left)},     // Ctrl-Left
    {0x74, 0x74, command(commands::word_right)},    // Ctrl-Right
    {0x75, 0x75, command(commands::erase_to_end)},  // Ctrl-End
    {0x76, 0x76, command(26)},  // Ctrl-PgDn: the number of Ctrl-Z, not a command
    {0x77, 0x77, command(12)},  // Ctrl-Home: the number of Ctrl-L, not a command
    {0x78, 0x83, refused},      // Alt-1 to Alt-0, Alt-minus, Alt-equals
    {0x84, 0x84, refused},      // Ctrl-PgUp
    {0x85, 0x86, function_key(11), Step::counted},  // F11, F12
    {0x87, 0x8C, refused},  // Shift, Ctrl and Alt with F11 and F12
};

// Bytes of redirected standard input: no key codes, so 0 stands for a character.
constexpr Row stream_bytes[] = {
    {0, 0, character(254)},
    {7, 7, refused},
    {12, 12, refused},
    {30, 31, refused},
    {32, 253, placed, Step::own},
    {254, 254, refused},
    {255, 255, placed, Step::own},
};

using Table = std::array<EditCode, 256>;

constexpr void fill(Table& table, std::span<const Row> rows) {
  for (const Row& row : rows) {
    for (int byte = row.first; byte <= row.last; ++byte) {
      EditCode code = row.code;
      if (row.step == Step::own) code.value = static_cast<std::uint8_t>(byte);
      if (row.step == Step::counted) code.value = static_cast<std::uint8_t>(code.value + byte - row.first);
      table[static_cast<std::size_t>(byte)] = code;
    }
  }
}

constexpr Table make_table(std::span<const Row> a, std::span<const Row> b = {},
                           std::span<const Row> c = {}) {
  Table table{};  // every entry starts as nothing
  fill(table, a);
  fill(table, b);
  fill(table, c);
  return table;
}

constexpr Table key_characters =
    make_table(placed_controls, command_controls, keyboard_characters);
constexpr Table scan_codes = make_table(keyboard_scan_codes);
constexpr Table byte_codes = make_table(placed_controls, command_controls, stream_bytes);

// The enhanced keyboard's separate cursor block sends its keys with the character 0xE0;
// they act like the keypad's. A typed α (also 0xE0) comes without a scan code.
constexpr std::uint8_t cursor_block_prefix = 0xE0;

}  // namespace

EditCode key_code(platform::Key key) {
  if (key.character == 0 || (key.character == cursor_block_prefix && key.code != 0))
    return scan_codes[key.code];
  return key_characters[key.character];
}

EditCode byte_code(std::uint8_t byte) { return byte_codes[byte]; }

}  // namespace degcalc::input
