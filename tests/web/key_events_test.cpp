// Browser keydown events, as Chromium and Firefox report them, against the PC key they stand
// for and the editing code that key gets from the line editor.
#include "platform/web/key_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/key_rows.hpp"
#include "input/edit_codes.hpp"

namespace degcalc::platform::web {
namespace {

using input::EditCode;
using input::character;
using input::command;
using input::function_key;
using input::nothing;
using input::refused;
namespace commands = input::commands;

// Builds keydown events by hand and checks what pc_key makes of them: a PC key of character and
// scan code, refused_key, break_key, or no key at all. Each table row pairs an event made by down
// with the key expected and, where there is a key, the editing code it must lead to. GoogleTest
// runs KeyEvents once for each row, and expect_row gets both the row and the key that came out.
// The modifier bits are shorthand for the table alone: down unpacks them before pc_key sees the
// event.
enum Modifier : unsigned { shift = 1, ctrl = 2, alt = 4, meta = 8, alt_graph = 16 };

// Makes one event from the key value the layout gives, the physical key's code and the modifiers
// held. The first two can disagree: "z" with "KeyY" is the German Z, which sits where the US
// layout has Y. Nothing here derives the value from the modifiers, so a row must give both as a
// browser would: Shift-A passes "A" and shift. The defaults mean no modifier and the standard
// location 0; a keypad row must pass numpad_location, and so a 0 for the modifiers before it.
BrowserKey down(std::string_view key, std::string_view code, unsigned modifiers = 0,
                int location = 0) {
  // The values go in by position, so their order must stay that of BrowserKey's members; two flags
  // swapped would still compile and hold down the wrong modifier. The != 0 makes each flag a bool,
  // since braces do not narrow a bare mask such as modifiers & alt, an unsigned 4, to bool. For
  // ctrl | alt the bits are 2 + 4 = 6, so those two flags are true and the other three false.
  return {key, code, (modifiers & shift) != 0, (modifiers & ctrl) != 0, (modifiers & alt) != 0,
          (modifiers & meta) != 0, (modifiers & alt_graph) != 0, location};
}

using Row = key_rows::Row<BrowserKey>;

// A row holds a title, the event, the key expected and its editing code. Rows with std::nullopt
// stop there, as the event gives no PC key; "nothing" is for a key that exists but edits nothing,
// such as Alt-Enter. A typed ASCII character keeps the physical key's scan code, so "a" on KeyQ
// gives 0x10, while Ctrl and Alt follow the layout's letter: "z" on KeyY gives 0x2C, not Y's code.
// Ctrl turns c, the third letter, into 3. The accented letters have scan code 0.
const std::vector<Row> rows = {
    // Typed characters, as the layout gives them.
    {"a", down("a", "KeyA"), Key{'a', 0x1E}, character('a')},
    {"Shift-A", down("A", "KeyA", shift), Key{'A', 0x1E}, character('A')},
    {"a on a French keyboard keeps its physical key", down("a", "KeyQ"), Key{'a', 0x10}, character('a')},
    {"blank", down(" ", "Space"), Key{' ', 0x39}, character(' ')},
    {"digit", down("7", "Digit7"), Key{'7', 0x08}, character('7')},
    {"e acute on a French keyboard", down("é", "Digit2"), Key{0x82, 0}, character(0x82)},
    {"u umlaut on a German keyboard", down("ü", "BracketLeft"), Key{0x81, 0}, character(0x81)},
    {"sharp s on a German keyboard", down("ß", "Minus"), Key{0xE1, 0}, character(0xE1)},
    {"pound sign", down("£", "Digit3", shift), Key{0x9C, 0}, character(0x9C)},
    {"euro sign beeps", down("€", "KeyE", alt_graph), refused_key, refused},
    {"character outside the BMP beeps", down("\xF0\x9F\x98\x80", ""), refused_key, refused},
    {"Cyrillic letter beeps", down("я", "KeyZ"), refused_key, refused},
    // Events without a code (from a test driver): the US layout's key for the character.
    {"letter without a code", down("x", ""), Key{'x', 0x2D}, character('x')},
    {"shifted digit without a code", down("!", ""), Key{'!', 0x02}, character('!')},
    {"blank without a code", down(" ", ""), Key{' ', 0x39}, character(' ')},
    {"Ctrl-caret without a code", down("^", "", ctrl | shift), Key{0x1E, 0x07}, command(0x1E)},
    {"Ctrl-underscore without a code", down("_", "", ctrl | shift), Key{0x1F, 0x0C}, command(0x1F)},
    {"Alt-A without a code", down("a", "", alt), Key{0, 0x1E}, refused},
    {"Alt-1 without a code", down("1", "", alt), Key{0, 0x78}, refused},
    // AltGr: the AltGraph state (Linux), or Ctrl with Alt (Windows).
    {"AltGr-Q at sign", down("@", "KeyQ", alt_graph), Key{'@', 0x10}, character('@')},
    {"Ctrl-Alt-7 brace", down("{", "Digit7", ctrl | alt), Key{'{', 0x08}, character('{')},
    // The keypad.
    {"keypad 7 with NumLock on", down("7", "Numpad7", 0, numpad_location), Key{'7', 0x47}, character('7')},
    {"keypad 7 from a driver without a code", down("7", "", 0, numpad_location), Key{'7', 0x47}, character('7')},
    {"keypad minus", down("-", "NumpadSubtract", 0, numpad_location), Key{'-', 0x4A}, character('-')},
    {"keypad 7 with NumLock off is Home", down("Home", "Numpad7", 0, numpad_location), Key{0, 0x47}, command(commands::home)},
    {"keypad 5 with NumLock off", down("Clear", "Numpad5", 0, numpad_location), Key{0, 0x4C}, nothing},
    {"keypad Enter", down("Enter", "NumpadEnter", 0, numpad_location), Key{13, 0x1C}, command(commands::enter)},
    {"keypad Del with NumLock off", down("Delete", "NumpadDecimal", 0, numpad_location), Key{0, 0x53}, command(commands::delete_key)},
    // Enter, Backspace, Tab, Esc.
    {"Enter", down("Enter", "Enter"), Key{13, 0x1C}, command(commands::enter)},
    {"Shift-Enter", down("Enter", "Enter", shift), Key{13, 0x1C}, command(commands::enter)},
    {"Ctrl-Enter is a line feed", down("Enter", "Enter", ctrl), Key{10, 0x1C}, command(commands::line_feed)},
    {"Alt-Enter", down("Enter", "Enter", alt), Key{0, 0x1C}, nothing},
    {"Backspace", down("Backspace", "Backspace"), Key{8, 0x0E}, command(commands::backspace)},
    {"Ctrl-Backspace", down("Backspace", "Backspace", ctrl), Key{127, 0x0E}, character(127)},
    {"Tab", down("Tab", "Tab"), Key{9, 0x0F}, command(commands::tab)},
    {"Shift-Tab", down("Tab", "Tab", shift), Key{0, 0x0F}, refused},
    {"Ctrl-Tab", down("Tab", "Tab", ctrl), Key{0, 0x94}, nothing},
    {"Esc", down("Escape", "Escape"), Key{27, 0x01}, command(commands::erase_line)},
    {"Alt-Esc", down("Escape", "Escape", alt), Key{0, 0x01}, nothing},
    // Ctrl with the typewriter keys.
    {"Ctrl-C is the break key", down("c", "KeyC", ctrl), Key{3, 0x2E}, command(commands::break_key)},
    {"Ctrl-T, the key line key", down("t", "KeyT", ctrl), Key{0x14, 0x14}, command(commands::key_line)},
    {"Ctrl-Shift-A", down("A", "KeyA", ctrl | shift), Key{1, 0x1E}, character(1)},
    {"Ctrl-Z on a German keyboard is the layout's Z", down("z", "KeyY", ctrl), Key{0x1A, 0x2C}, character(0x1A)},
    {"Ctrl with a Cyrillic letter is the physical key's", down("я", "KeyZ", ctrl), Key{0x1A, 0x2C}, character(0x1A)},
    {"Ctrl-2", down("2", "Digit2", ctrl), Key{0, 0x03}, refused},
    {"Ctrl-6", down("6", "Digit6", ctrl), Key{0x1E, 0x07}, command(0x1E)},
    {"Ctrl-Shift-6 caret", down("^", "Digit6", ctrl | shift), Key{0x1E, 0x07}, command(0x1E)},
    {"Ctrl-minus", down("-", "Minus", ctrl), Key{0x1F, 0x0C}, command(0x1F)},
    {"Ctrl-left bracket is Esc", down("[", "BracketLeft", ctrl), Key{0x1B, 0x1A}, command(commands::erase_line)},
    {"Ctrl-right bracket is Left", down("]", "BracketRight", ctrl), Key{0x1D, 0x1B}, command(commands::left)},
    {"Ctrl-backslash is Right", down("\\", "Backslash", ctrl), Key{0x1C, 0x2B}, command(commands::right)},
    {"Ctrl-space types a blank", down(" ", "Space", ctrl), Key{' ', 0x39}, character(' ')},
    {"Ctrl-comma is no PC key", down(",", "Comma", ctrl), std::nullopt},
    {"Ctrl-equals is no PC key (the browser zooms)", down("=", "Equal", ctrl), std::nullopt},
    // The cursor keys.
    {"Left", down("ArrowLeft", "ArrowLeft"), Key{0, 0x4B}, command(commands::left)},
    {"Shift-Left", down("ArrowLeft", "ArrowLeft", shift), Key{0, 0x4B}, command(commands::left)},
    {"Ctrl-Left", down("ArrowLeft", "ArrowLeft", ctrl), Key{0, 0x73}, command(commands::word_left)},
    {"Alt-Left", down("ArrowLeft", "ArrowLeft", alt), Key{0, 0x9B}, nothing},
    {"Ctrl-Right", down("ArrowRight", "ArrowRight", ctrl), Key{0, 0x74}, command(commands::word_right)},
    {"Up", down("ArrowUp", "ArrowUp"), Key{0, 0x48}, command(0x1E)},
    {"Ctrl-Up", down("ArrowUp", "ArrowUp", ctrl), Key{0, 0x8D}, nothing},
    {"Home", down("Home", "Home"), Key{0, 0x47}, command(commands::home)},
    {"Ctrl-End", down("End", "End", ctrl), Key{0, 0x75}, command(commands::erase_to_end)},
    {"PgUp", down("PageUp", "PageUp"), Key{0, 0x49}, refused},
    {"Ctrl-PgDn", down("PageDown", "PageDown", ctrl), Key{0, 0x76}, command(0x1A)},
    {"Ins", down("Insert", "Insert"), Key{0, 0x52}, command(commands::insert)},
    {"Del", down("Delete", "Delete"), Key{0, 0x53}, command(commands::delete_key)},
    {"Alt with keypad 5 does nothing", down("Clear", "Numpad5", alt, numpad_location), std::nullopt},
    // Function keys.
    {"F1", down("F1", "F1"), Key{0, 0x3B}, function_key(1)},
    {"Shift-F1", down("F1", "F1", shift), Key{0, 0x54}, refused},
    {"Alt-F4", down("F4", "F4", alt), Key{0, 0x6B}, refused},
    {"F11", down("F11", "F11"), Key{0, 0x85}, function_key(11)},
    {"Ctrl-F12", down("F12", "F12", ctrl), Key{0, 0x8A}, refused},
    // Alt with the typewriter keys.
    {"Alt-A", down("a", "KeyA", alt), Key{0, 0x1E}, refused},
    {"Alt-Z on a German keyboard is the layout's Z", down("z", "KeyY", alt), Key{0, 0x2C}, refused},
    {"Alt-1", down("1", "Digit1", alt), Key{0, 0x78}, refused},
    {"Alt-0", down("0", "Digit0", alt), Key{0, 0x81}, refused},
    {"Alt-minus", down("-", "Minus", alt), Key{0, 0x82}, refused},
    {"Alt-equals", down("=", "Equal", alt), Key{0, 0x83}, refused},
    {"Alt-comma", down(",", "Comma", alt), Key{0, 0x33}, nothing},
    {"Alt with a keypad digit composes nothing", down("1", "Numpad1", alt, numpad_location), std::nullopt},
    // Break and Ctrl-PrtSc.
    {"Ctrl-Break", down("Cancel", "Pause", ctrl), break_key, command(commands::break_key)},
    {"Ctrl-Pause as Firefox names it", down("Pause", "Pause", ctrl), break_key, command(commands::break_key)},
    {"Pause alone is no key", down("Pause", "Pause"), std::nullopt},
    {"Ctrl-PrtSc", down("PrintScreen", "PrintScreen", ctrl), Key{0, 0x72}, refused},
    {"PrtSc alone is the system's", down("PrintScreen", "PrintScreen"), std::nullopt},
    // Keys the program leaves to the browser and the system.
    {"Shift alone", down("Shift", "ShiftLeft", shift), std::nullopt},
    {"Ctrl alone", down("Control", "ControlLeft", ctrl), std::nullopt},
    {"AltGr alone", down("AltGraph", "AltRight", alt_graph), std::nullopt},
    {"CapsLock", down("CapsLock", "CapsLock"), std::nullopt},
    {"NumLock", down("NumLock", "NumLock"), std::nullopt},
    {"dead key", down("Dead", "BracketLeft"), std::nullopt},
    {"an input method's key", down("Process", "KeyA"), std::nullopt},
    {"unidentified key", down("Unidentified", ""), std::nullopt},
    {"context menu key", down("ContextMenu", "ContextMenu"), std::nullopt},
    {"Meta-C is the system's copy", down("c", "KeyC", meta), std::nullopt},
    {"Meta-Left", down("ArrowLeft", "ArrowLeft", meta), std::nullopt},
};

// Adds nothing to the fixture: GetParam hands the test its Row, and each row runs as a test of its
// own, so a row that fails does not keep the later ones from running.
class KeyEvents : public testing::TestWithParam<Row> {};

// Only the event goes to pc_key; the expectations go to expect_row together with the result. A row
// is a single event, so no sequence of keys is tested: the dead key row checks that the dead key
// itself gives no key, not which character would follow it.
TEST_P(KeyEvents, GiveThePcKey) { key_rows::expect_row(GetParam(), pc_key(GetParam().event)); }

// ValuesIn copies the table, and row_name gives each copy its test name. GoogleTest needs these
// names to be unique within the suite and made of letters, digits and underscores, and it stops
// the program at the start otherwise, so a new row needs a title unlike the others.
INSTANTIATE_TEST_SUITE_P(Browser, KeyEvents, testing::ValuesIn(rows), key_rows::row_name<BrowserKey>);

}  // namespace
}  // namespace degcalc::platform::web
