// The line editor on PC keys: its commands, modes, beeps, the 255-character limit, the key
// line, the break key, and the line's cells on the screen as it wraps and scrolls.
#include "input/line_editor.hpp"

#include <gtest/gtest.h>

#include "editor_rig.hpp"
#include "errors/run_error.hpp"

namespace degcalc::input::test {
namespace {

using platform::CursorShape;
using platform::Position;
using namespace keys;

constexpr char prompt[] = "P> ";  // the line starts in column 4 of row 5
constexpr int prompt_row = 5;
constexpr int first_column = 4;

std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// Writes the prompt on row 5, runs the script and Enter, and returns the line.
std::string edit(Rig& rig, const Script& script) {
  rig.at(prompt_row, 1);
  rig.screen.put_text(prompt);
  rig.press(script);
  rig.press({enter});
  return std::string(edit_line(rig.screen, rig.console).text());
}

struct CommandCase {
  const char* name;
  Script script;
  std::string line;
  int cursor_index;  // where the cursor waited for Enter
  CursorShape shape = CursorShape::normal;
};

const std::vector<CommandCase> command_cases = {
    {"typing", {"abc"}, "abc", 3},
    {"overwrite mode from the start", {"abc", home, "xy"}, "xyc", 2},
    {"Ins inserts", {"abc", home, ins, "xy"}, "xyabc", 2, CursorShape::insert},
    {"Ctrl-R inserts", {"abc", home, ctrl_r, "xy"}, "xyabc", 2, CursorShape::insert},
    {"Ins twice is overwrite", {"abc", home, ins, ins, "xy"}, "xyc", 2},
    {"Ins then Left is overwrite again", {"abc", ins, left, "x"}, "abx", 3},
    {"Ins then Backspace stays insert", {"abc", left, ins, backspace, "x"}, "axc", 2,
     CursorShape::insert},
    {"Ins then Delete stays insert", {"abc", home, ins, del, "x"}, "xbc", 1, CursorShape::insert},
    {"Ins then Ctrl-Enter is overwrite", {"ab", home, ins, ctrl_enter, "x"}, "xb", 1},
    {"Ins then Home is overwrite", {"ab", ins, home, "x"}, "xb", 1},
    {"Ins then End is overwrite", {"ab", home, ins, end, left, "x"}, "ax", 2},
    {"Backspace removes before the cursor", {"abcd", left, left, backspace}, "acd", 1},
    {"Backspace at index 0 removes the first", {"abc", home, backspace}, "bc", 0},
    {"Backspace on an empty line", {backspace}, "", 0},
    {"Delete removes under the cursor", {"abc", home, del}, "bc", 0},
    {"Delete at the end does nothing", {"abc", del}, "abc", 3},
    {"Tab at index 3 places 5 blanks", {"abc", tab, "x"}, "abc     x", 9},
    {"Tab at index 8 places 8 blanks", {"abcdefgh", tab, "x"}, "abcdefgh        x", 17},
    {"Tab at index 0 places 8 blanks", {tab}, "        ", 8},
    {"Tab inserts in insert mode", {"abcd", home, ins, tab}, "        abcd", 8, CursorShape::insert},
    {"Tab overwrites in overwrite mode", {"abcdefghij", home, tab}, "        ij", 8},
    {"Esc erases the line", {"abc", esc, "z"}, "z", 1},
    {"Ctrl-End erases to the end", {"abcdef", home, right, right, ctrl_end}, "ab", 2},
    {"Home and End", {"abc", home, "X", end, "Y"}, "XbcY", 4},
    {"Right before the end moves over a character", {"abc", home, right, "X"}, "aXc", 2},
    {"Right at the end types a blank", {"ab", right, "c"}, "ab c", 4},
    {"Left at index 0 does nothing", {"ab", home, left, "X"}, "Xb", 1},
    {"Ctrl-Enter does nothing else", {"ab", ctrl_enter, "c"}, "abc", 3},
    {"Ctrl-A places the character 1", {ctrl_a}, "\x01", 1},
    {"Ctrl-Z places the character 26", {ctrl_z}, "\x1A", 1},
    {"Ctrl-Backspace places the character 127", {ctrl_backspace}, "\x7F", 1},
    {"character 255 takes one cell", {Key{255, 0}, "a"}, "\xFF" "a", 2},
    {"character 253 is dropped", {"a", Key{253, 0}, "b"}, "ab", 2},
    {"function keys type their empty texts", {"a", f1, f10, f11, f12, "b"}, "ab", 2},
    {"keys without a meaning are dropped", {"a", ctrl_up, alt_backspace, "b"}, "ab", 2},
    {"grey cursor keys act as the keypad's", {"abc", Key{0xE0, 0x47}, "X"}, "Xbc", 1},
    {"accented letters are characters", {"\x82\xA4"}, "\x82\xA4", 2},
};

TEST(LineEditor, Commands) {
  for (const CommandCase& c : command_cases) {
    Rig rig;
    EXPECT_EQ(edit(rig, c.script), c.line) << c.name;
    EXPECT_EQ(rig.row(prompt_row), trimmed(prompt + c.line)) << c.name;
    const platform::KeyWait wait = rig.last_wait();
    EXPECT_EQ(wait.cursor.row, prompt_row) << c.name;
    EXPECT_EQ(wait.cursor.column, first_column + c.cursor_index) << c.name;
    EXPECT_EQ(wait.shape, c.shape) << c.name;
    EXPECT_EQ(rig.bells(), 0) << c.name;
    EXPECT_EQ(rig.console.shape, CursorShape::hidden) << c.name << ": hidden after the line";
  }
}

// Each key alone on an empty line: the line stays empty, and only refused keys beep.
TEST(LineEditor, WhichKeysBeep) {
  struct Row {
    const char* name;
    Key key;
    int bells;
  };
  const Row rows[] = {
      {"Up", up, 1},           {"Down", down, 1},        {"PgUp", pg_up, 1},
      {"PgDn", pg_dn, 1},      {"Ctrl-PgUp", ctrl_pg_up, 1}, {"Ctrl-Home", ctrl_home, 1},
      {"Ctrl-PgDn", ctrl_pg_dn, 1}, {"Shift-Tab", shift_tab, 1}, {"Alt-A", alt_a, 1},
      {"Alt-1", alt_1, 1},     {"Shift-F1", shift_f1, 1}, {"Ctrl-F12", ctrl_f12, 1},
      {"Ctrl-G", ctrl_g, 1},   {"Ctrl-L", ctrl_l, 1},     {"Ctrl-2", Key{0, 0x03}, 1},
      {"F1", f1, 0},           {"F12", f12, 0},           {"Ctrl-Up", ctrl_up, 0},
      {"Alt-Backspace", alt_backspace, 0}, {"Left at 0", left, 0}, {"Home", home, 0},
      {"End", end, 0},         {"Backspace", backspace, 0}, {"Del", del, 0},
      {"Ctrl-Enter", ctrl_enter, 0}, {"Esc", esc, 0},     {"Ctrl-End", ctrl_end, 0},
      {"Ctrl-Left", ctrl_left, 0}, {"Ctrl-Right", ctrl_right, 0}, {"Ins", ins, 0},
  };
  for (const Row& row : rows) {
    Rig rig;
    EXPECT_EQ(edit(rig, {row.key}), "") << row.name;
    EXPECT_EQ(rig.bells(), row.bells) << row.name;
    EXPECT_EQ(rig.row(prompt_row), "P>") << row.name;
  }
}

// Pending characters are placed before a refused key beeps.
TEST(LineEditor, RefusedKeyPlacesTypedCharactersFirst) {
  Rig rig;
  EXPECT_EQ(edit(rig, {"ab", up, "c"}), "abc");
  EXPECT_EQ(rig.bells(), 1);
}

// From the end of "a ñ o blank 1 2": Word left stops on the 1, the o, the a; Word right
// goes back the same way to the end.
TEST(LineEditor, WordCommandsSeparateAtAccentedLetters) {
  Rig rig;
  edit(rig, {"a\xA4o 12", ctrl_left, ctrl_left, ctrl_left, ctrl_left, ctrl_right, ctrl_right,
             ctrl_right, Key{2, 0x30}});
  std::vector<int> indexes;
  for (const platform::KeyWait& w : rig.console.key_waits) indexes.push_back(w.cursor.column - first_column);
  // The waits after each word command.
  const std::vector<int> expected = {4, 2, 0, 0, 2, 4, 6, 4};
  ASSERT_GE(indexes.size(), expected.size());
  EXPECT_EQ(std::vector<int>(indexes.end() - expected.size(), indexes.end()), expected);
}

TEST(LineEditor, WordCommandsTurnInsertOff) {
  Rig rig;
  EXPECT_EQ(edit(rig, {"ab cd", ins, ctrl_left, "x"}), "ab xd");
}

TEST(LineEditor, FullLineInOverwriteMode) {
  Rig rig;
  const std::string full = repeat('a', 255);
  EXPECT_EQ(edit(rig, {full, "b", right, tab, home, "c"}), "c" + full.substr(1));
  EXPECT_EQ(rig.bells(), 3) << "the 256th character, Right at the end and Tab";
}

TEST(LineEditor, FullLineInInsertMode) {
  Rig rig;
  const std::string full = repeat('a', 255);
  EXPECT_EQ(edit(rig, {full, home, ins, "x", tab}), full);
  EXPECT_EQ(rig.bells(), 2);
}

TEST(LineEditor, CharactersTypedAheadArePlacedInGroupsOfSixteen) {
  Rig rig;
  rig.console.slow_typist = false;  // every key waits already, so the editor gathers them
  // 255 + 3 characters: the 16th group (characters 241 to 256) does not fit and is lost
  // whole, with one beep; the last two still fit.
  EXPECT_EQ(edit(rig, {repeat('a', 255) + "bcd"}), repeat('a', 240) + "cd");
  EXPECT_EQ(rig.bells(), 1);
}

TEST(LineEditor, PromptEndingInTheLastColumnStartsTheLineOnTheNextRow) {
  Rig rig;
  rig.at(5, 1);
  rig.screen.put_text(repeat('p', 80));
  rig.press({"12", enter});
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "12");
  EXPECT_EQ(rig.row(5), repeat('p', 80));
  EXPECT_EQ(rig.row(6), "12");
  EXPECT_EQ(rig.last_wait().cursor.row, 6);
  EXPECT_EQ(rig.last_wait().cursor.column, 3);
}

TEST(LineEditor, LineFillingItsLastRowShowsTheCursorOnTheNextRow) {
  Rig rig;
  EXPECT_EQ(edit(rig, {repeat('x', 77)}), repeat('x', 77));
  EXPECT_EQ(rig.last_wait().cursor.row, 6);
  EXPECT_EQ(rig.last_wait().cursor.column, 1);
  rig.screen.line_end();
  EXPECT_EQ(rig.cursor().row, 7) << "the next output begins on the second row below the line";
  EXPECT_EQ(rig.cursor().column, 1);
}

TEST(LineEditor, BackspaceAcrossTheRowBoundary) {
  Rig rig;
  rig.at(5, 1);
  rig.screen.put_text(repeat('p', 78));
  rig.press({"abcd", backspace, backspace, backspace, enter});
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "a");
  EXPECT_EQ(rig.row(5), repeat('p', 78) + "a");
  EXPECT_EQ(rig.row(6), "");
  EXPECT_EQ(rig.last_wait().cursor.row, 5);
  EXPECT_EQ(rig.last_wait().cursor.column, 80);
}

// Enter on an earlier row of a line that goes on: the next output starts below the line.
TEST(LineEditor, EnterOnAnEarlierRowMovesBehindTheLine) {
  Rig rig;
  rig.at(5, 1);
  rig.screen.put_text(repeat('p', 78));
  rig.press({"abcd", home, enter});
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "abcd");
  rig.screen.line_end();
  EXPECT_EQ(rig.cursor().row, 7);
  EXPECT_EQ(rig.row(6), "cd");
}

// At the bottom of the text window the line wraps by scrolling, which moves its first cell
// up a row; Home and Esc find it there.
TEST(LineEditor, ScrollingWhileTypingAtTheBottom) {
  Rig rig;
  rig.at(24, 70);
  rig.press({"abcdefghijklmnopqrst", home});
  rig.press({esc, "z", enter});
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "z");
  EXPECT_EQ(rig.console.scrolls, 1);
  EXPECT_EQ(rig.row(23), repeat(' ', 69) + "z");
  EXPECT_EQ(rig.row(24), "");
  EXPECT_EQ(rig.row(25), "") << "the last row does not scroll";
  // The waits before Esc, z and Enter: after Home, after Esc, after z.
  const auto& waits = rig.console.key_waits;
  ASSERT_GE(waits.size(), 3u);
  EXPECT_EQ(cell_of(waits[waits.size() - 3].cursor), cell(23, 70)) << "after Home";
  EXPECT_EQ(cell_of(waits[waits.size() - 2].cursor), cell(23, 70)) << "after Esc";
  EXPECT_EQ(cell_of(waits[waits.size() - 1].cursor), cell(23, 71)) << "after z";
}

TEST(LineEditor, EscLeavesThePromptAlone) {
  Rig rig;
  rig.at(5, 1);
  rig.screen.put_text(repeat('p', 70));
  rig.press({"abcdefghijklmnop", esc, enter});
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "");
  EXPECT_EQ(rig.row(5), repeat('p', 70));
  EXPECT_EQ(rig.row(6), "");
  EXPECT_EQ(cell_of(rig.last_wait().cursor), cell(5, 71));
}

TEST(LineEditor, WritesInTheCurrentAttribute) {
  Rig rig;
  rig.screen.colour(14);
  edit(rig, {"ab"});
  EXPECT_EQ(rig.console.at(prompt_row, first_column).attribute, 0x0E);
  EXPECT_EQ(rig.console.at(prompt_row, first_column + 1).attribute, 0x0E);
}

std::string key_line_row() {
  std::string row;
  for (int k = 1; k <= 10; ++k) {
    std::string cell = std::to_string(k);
    row += cell + repeat(' ', 8 - cell.size());
  }
  return trimmed(row);
}

TEST(LineEditor, CtrlTShowsAndHidesTheKeyLine) {
  Rig rig;
  EXPECT_EQ(edit(rig, {"a", ctrl_t, "b"}), "ab");
  EXPECT_EQ(rig.row(25), key_line_row());
  EXPECT_EQ(rig.console.row_text(25).substr(72, 2), "10");
  EXPECT_EQ(cell_of(rig.last_wait().cursor), cell(prompt_row, first_column + 2));
  rig.screen.line_end();
  // The key line stays on for the next line; Ctrl-T there blanks the row again.
  rig.press({"c", ctrl_t, "d", enter});
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "cd");
  EXPECT_EQ(rig.row(25), "");
  EXPECT_EQ(rig.row(prompt_row + 1), "cd");
  EXPECT_EQ(rig.bells(), 0);
}

TEST(LineEditor, CtrlTKeepsInsertMode) {
  Rig rig;
  EXPECT_EQ(edit(rig, {"ab", home, ins, ctrl_t, "x"}), "xab");
}

struct BreakCase {
  const char* name;
  Script script;
  int cursor_index;
};

// The break key ends editing with the cursor behind the typed text, and the echo and
// edit-code states off.
TEST(LineEditor, BreakKey) {
  const BreakCase cases[] = {
      {"Ctrl-C at the end", {"ab", ctrl_c}, 2},
      {"Ctrl-C at the start", {"ab", home, ctrl_c}, 2},
      {"Ctrl-Break", {"abc", left, ctrl_break}, 3},
      {"Ctrl-C on an empty line", {ctrl_c}, 0},
  };
  for (const BreakCase& c : cases) {
    Rig rig;
    rig.at(prompt_row, 1);
    rig.screen.put_text(prompt);
    rig.press(c.script);
    EXPECT_THROW(edit_line(rig.screen, rig.console), errors::BreakStop) << c.name;
    EXPECT_EQ(cell_of(rig.cursor()), cell(prompt_row, first_column + c.cursor_index)) << c.name;
    EXPECT_FALSE(rig.state.echo) << c.name;
    EXPECT_FALSE(rig.state.edit_codes) << c.name;
    EXPECT_EQ(rig.console.shape, CursorShape::hidden) << c.name;
  }
}

TEST(LineEditor, EachLineStartsEmptyInOverwriteMode) {
  Rig rig;
  EXPECT_EQ(edit(rig, {"abc", ins}), "abc");
  rig.screen.line_end();
  rig.press({"x", enter});
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "x");
  EXPECT_EQ(rig.last_wait().shape, CursorShape::normal);
}

}  // namespace
}  // namespace degcalc::input::test
