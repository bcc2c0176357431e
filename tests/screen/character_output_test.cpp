// Character output on the screen: glyphs, pending wrap, line ends and scrolling, tabs, the
// control bytes and the edit codes, each case a start position, bytes and the expected result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_fixture.hpp"

namespace degcalc::screen {
namespace {

using test_support::blanks;
using test_support::cells;
using test_support::console_mirrors_screen;
using test_support::ScreenOnConsole;
using test_support::ScreenSetup;

// A run of cells on one row, with row and column counted from 1. As many cells are compared as the
// text has bytes, so blanks are spelled out: "AB " also proves that the cell after B stayed blank.
// The run has to end inside the row, since cells() only adds to the column.
struct CellsAt {
  int row;
  int column;
  std::string text;
};

// Cases are filled in by position, so a case that needs a late member has to give the ones before
// it as well: "0, 0, 40" passes scrolls and bells just to reach columns. An end_column one past
// the width stands for pending wrap, for example 81 on 80 columns.
struct OutputCase {
  const char* name;
  int row, column;  // where the cursor is placed after the first clear
  std::string bytes;
  int end_row, end_column;
  // May stay empty; then the cursor, the two counts and the console's view are still checked.
  std::vector<CellsAt> expected;
  unsigned long scrolls = 0;
  int bells = 0;
  int columns = 80;
  int rows = 25;
};

// The count must not be negative, because the cast would turn it into a huge length. repeat('x',
// 80) from column 1 fills an 80-column row exactly and leaves pending wrap.
std::string repeat(char byte, int count) { return std::string(static_cast<std::size_t>(count), byte); }

// googletest finds this by argument-dependent lookup and shows the name in a failure instead of a
// dump of the struct.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }
// Names must be unique within a suite and everything but letters and digits becomes '_', so two
// descriptions that differ only in punctuation would collide. "FF 07 bell" turns into FF_07_bell.
std::string case_name(const ::testing::TestParamInfo<OutputCase>& info) { return test_support::test_name(info.param.name); }

// Three tables run on this suite: glyphs and wrap, tabs, and cursor bytes. The edit-code state is
// fixed by the test body, not by the case.
class ScreenBytes : public ::testing::TestWithParam<OutputCase> {};

// Writes the case's bytes by character output, with the edit-code state as given.
void expect_output(const OutputCase& c, bool edit_codes) {
  // A new console and screen for each case, so the scrolls and bells counted below come from this
  // case alone.
  ScreenOnConsole s(ScreenSetup{c.columns, c.rows});
  // The clear makes the screen active and blank, so blanks in the expected text are known cells
  // and not leftovers.
  s.start_at(c.row, c.column);
  // Without edit codes the switch is not touched at all, so those cases also rely on set_up()
  // leaving it off.
  if (edit_codes) s.screen.set_edit_codes(true);
  s.put(c.bytes);
  EXPECT_EQ(s.state.row, c.end_row);
  EXPECT_EQ(s.state.column, c.end_column);
  for (const CellsAt& e : c.expected)
    EXPECT_EQ(cells(s.state, e.row, e.column, static_cast<int>(e.text.size())), e.text)
        << "row " << e.row << ", column " << e.column;
  // Checked for zero too: scrolling a blank screen changes no cell, so only the count can show a
  // scroll that should not have happened.
  EXPECT_EQ(s.state.scroll_count, c.scrolls);
  EXPECT_EQ(s.console.bells, c.bells);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST_P(ScreenBytes, LeaveTheExpectedCellsAndCursor) { expect_output(GetParam(), false); }

// A glyph in the last column does not break the row yet: 80 bytes from (1, 1) end at (1, 81), and
// the next byte decides. A "\r" then gives (2, 1), one break and not two, while "Y" lands in (2,
// 1) and leaves the cursor at (2, 2). With H = 25 the text window ends at row 24, so "AB" from
// (24, 80) scrolls before B is written: A is then found on row 23 and B on row 24.
const std::vector<OutputCase> glyph_and_wrap_cases = {
    {"glyphs advance the column", 1, 1, "AB", 1, 3, {{1, 1, "AB "}}},
    {"a glyph in column W leaves pending wrap", 1, 1, repeat('x', 80), 1, 81, {{1, 80, "x"}, {2, 1, " "}}},
    {"line end in pending wrap is one line break", 1, 1, repeat('x', 80) + "\r", 2, 1, {{2, 1, blanks(80)}}},
    {"a glyph in pending wrap lands in column 1 of the next row", 1, 1, repeat('x', 80) + "Y", 2, 2,
     {{2, 1, "Y "}}},
    {"a glyph in pending wrap on row H-1 scrolls first", 24, 80, "AB", 24, 2, {{23, 80, "A"}, {24, 1, "B "}}, 1},
    {"line end on row H-1 scrolls the text window", 24, 3, "Z\r", 24, 1, {{23, 3, "Z"}, {24, 1, blanks(80)}}, 1},
    {"line end inside the window moves down a row", 5, 9, "Z\r", 6, 1, {{5, 9, "Z"}}},
    {"line feed is a line end too", 5, 9, "Z\n", 6, 1, {{5, 9, "Z"}}},
    {"line end on the last row goes to row H-1 and scrolls", 25, 5, "\r", 24, 1, {}, 1},
    {"0x08 is a glyph and does not move back", 1, 1, "AB\x08", 1, 4, {{1, 1, "AB\x08"}}},
    {"0x00-0x06 and 0x0E-0x1B are glyphs", 2, 1,
     std::string("\x00\x01\x02\x03\x04\x05\x06", 7) + "\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B", 2,
     22, {{2, 1, std::string("\x00\x01\x02\x03\x04\x05\x06", 7) + "\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B"}}},
    {"0x80-0xFF are glyphs, 0xFF included", 1, 1, "\x82\xFE\xFF", 1, 4, {{1, 1, "\x82\xFE\xFF"}}},
    {"bell moves nothing", 3, 7, "\x07", 3, 7, {{3, 7, " "}}, 0, 1},
    {"40 columns: pending wrap at column 41", 1, 1, repeat('x', 40) + "Y", 2, 2, {{1, 40, "x"}, {2, 1, "Y"}}, 0, 0,
     40},
    {"50 rows: line end on row 49 scrolls", 49, 1, "Q\r", 49, 1, {{48, 1, "Q"}}, 1, 0, 80, 50},
    {"43 rows: row 42 is the window's bottom", 42, 1, "\x1F", 42, 1, {}, 0, 0, 80, 43},
};
// The full test name is built from the three parts, as in
// GlyphsAndWrap/ScreenBytes.LeaveTheExpectedCellsAndCursor/bell_moves_nothing, which is the form a
// test filter needs.
INSTANTIATE_TEST_SUITE_P(GlyphsAndWrap, ScreenBytes, ::testing::ValuesIn(glyph_and_wrap_cases), case_name);

// Tab stops are columns 1, 9, 17 and so on, and a tab writes blanks up to the next one instead of
// skipping. From column 8 that is one blank, from 9 it is eight. From 73 the eight blanks fill
// columns 73 to 80 and leave pending wrap at 81. A tab met in pending wrap first moves to the next
// row, so it blanks columns 1 to 8 there and ends at 9.
const std::vector<OutputCase> tab_cases = {
    {"tab from column 1 goes to 9", 1, 1, "\t", 1, 9, {}},
    {"tab from column 8 writes one blank", 1, 8, "\t", 1, 9, {}},
    {"tab from column 9 goes to 17", 1, 9, "\t", 1, 17, {}},
    {"tab from column 73 fills the row into pending wrap", 1, 73, "\t", 1, 81, {}},
    {"tab from pending wrap starts the next row", 1, 1, repeat('x', 80) + "\t", 2, 9, {{2, 1, blanks(8)}}},
    {"tab from column 1 writes 8 blanks over old text", 1, 1, "ABCDEFGHIJ\x0B\t", 1, 9, {{1, 1, blanks(8) + "IJ"}}},
    {"40 columns: tab from 33 to pending wrap", 1, 33, "\t", 1, 41, {}, 0, 0, 40},
};
INSTANTIATE_TEST_SUITE_P(Tabs, ScreenBytes, ::testing::ValuesIn(tab_cases), case_name);

// None of these moves scrolls. At the edges of the text window the cursor stays put, and a cursor
// on the last row does not leave it by left, right, up or down. Pending wrap counts as a column
// past the last: after 80 glyphs on row 3, left gives (3, 80), up gives (2, 80) and right gives
// (4, 1).
const std::vector<OutputCase> cursor_byte_cases = {
    {"0x0B goes home", 5, 10, "\x0B", 1, 1, {}},
    {"0x0C clears and goes home", 5, 10, "ABC\x0C", 1, 1, {{5, 10, "   "}}},
    {"right", 3, 5, "\x1C", 3, 6, {}},
    {"right from column W goes to the next row", 3, 80, "\x1C", 4, 1, {}},
    {"right from pending wrap goes to the next row", 3, 1, repeat('x', 80) + "\x1C", 4, 1, {}},
    {"right from column W of row H-1 stays", 24, 80, "\x1C", 24, 80, {}},
    {"right on the last row", 25, 5, "\x1C", 25, 6, {}},
    {"right at the end of the last row stays", 25, 80, "\x1C", 25, 80, {}},
    {"left", 3, 5, "\x1D", 3, 4, {}},
    {"left from column 1 goes to column W above", 3, 1, "\x1D", 2, 80, {}},
    {"left in row 1, column 1 stays", 1, 1, "\x1D", 1, 1, {}},
    {"left in column 1 of the last row stays", 25, 1, "\x1D", 25, 1, {}},
    {"left from pending wrap", 3, 1, repeat('x', 80) + "\x1D", 3, 80, {}},
    {"up", 3, 5, "\x1E", 2, 5, {}},
    {"up on row 1 stays", 1, 5, "\x1E", 1, 5, {}},
    {"up on the last row stays", 25, 5, "\x1E", 25, 5, {}},
    {"up from pending wrap ends it in column W", 3, 1, repeat('x', 80) + "\x1E", 2, 80, {}},
    {"down", 3, 5, "\x1F", 4, 5, {}},
    {"down on row H-1 does not scroll", 24, 5, "\x1F", 24, 5, {}, 0},
    {"down on the last row stays", 25, 5, "\x1F", 25, 5, {}},
    {"40 columns: left from column 1 goes to column 40", 3, 1, "\x1D", 2, 40, {}, 0, 0, 40},
};
INSTANTIATE_TEST_SUITE_P(CursorBytes, ScreenBytes, ::testing::ValuesIn(cursor_byte_cases), case_name);

// Same parameter type as ScreenBytes but a suite of its own, because the tables are bound to a
// suite and the bytes change meaning: 0x0B goes home there and is a glyph here.
class EditCodeBytes : public ::testing::TestWithParam<OutputCase> {};

TEST_P(EditCodeBytes, LeaveTheExpectedCellsAndCursor) { expect_output(GetParam(), true); }

// 0xFF now waits for one more byte, and the pair acts as a unit. Bare control bytes become glyphs,
// except carriage return. After "AB" the cursor is in column 3, so FF 08 moves to column 2 and
// blanks the B. An unknown second byte is swallowed with its prefix, which is why three such pairs
// leave the cursor at (1, 1). That literal is split after \xFF because the A would otherwise be
// read as another hex digit.
const std::vector<OutputCase> edit_code_cases = {
    {"control bytes are glyphs", 1, 1, "\x07\x08\x09\x0A\x0B\x0C\x1C\x1D\x1E\x1F", 1, 11,
     {{1, 1, "\x07\x08\x09\x0A\x0B\x0C\x1C\x1D\x1E\x1F"}}},
    {"carriage return is still a line end", 3, 4, "A\rB", 4, 2, {{3, 4, "A"}, {4, 1, "B"}}},
    {"prefix alone writes nothing", 1, 1, "A\xFF", 1, 2, {{1, 1, "A "}}},
    {"FF FF is the glyph FF", 1, 1, "\xFF\xFF", 1, 2, {{1, 1, "\xFF"}}},
    {"FF 07 bell", 1, 1, "\xFF\x07", 1, 1, {}, 0, 1},
    {"FF 08 backspace blanks the cell it moves onto", 1, 1, "AB\xFF\x08", 1, 2, {{1, 1, "A "}}},
    {"FF 08 in column 1 does nothing", 2, 1, "\xFF\x08", 2, 1, {}},
    {"FF 08 in pending wrap blanks column W", 1, 1, repeat('x', 80) + "\xFF\x08", 1, 80, {{1, 79, "x "}}},
    {"FF 09 tab", 1, 3, "\xFF\x09", 1, 9, {}},
    {"FF 0A line end", 3, 4, "\xFF\x0A", 4, 1, {}},
    {"FF 0D line end", 3, 4, "\xFF\x0D", 4, 1, {}},
    {"FF 0B home", 3, 4, "\xFF\x0B", 1, 1, {}},
    {"FF 0C clear", 3, 4, "AB\xFF\x0C", 1, 1, {{3, 4, "  "}}},
    {"FF 1C right", 3, 4, "\xFF\x1C", 3, 5, {}},
    {"FF 1D left", 3, 4, "\xFF\x1D", 3, 3, {}},
    {"FF 1E up", 3, 4, "\xFF\x1E", 2, 4, {}},
    {"FF 1F down", 3, 4, "\xFF\x1F", 4, 4, {}},
    {"FF 1F on row H-1 does not scroll", 24, 4, "\xFF\x1F", 24, 4, {}},
    {"any other code does nothing", 1, 1, "\xFF" "A\xFF\x01\xFF\x20", 1, 1, {{1, 1, "  "}}},
};
// The plain tests below form a suite named EditCodes, while this one is EditCodes/EditCodeBytes,
// so a filter needs EditCodes* to catch both.
INSTANTIATE_TEST_SUITE_P(EditCodes, EditCodeBytes, ::testing::ValuesIn(edit_code_cases), case_name);

TEST(EditCodes, FF15SwitchesTheKeyLineAndLeavesTheCursor) {
  ScreenOnConsole s;
  s.start_at(7, 12);
  s.screen.set_edit_codes(true);
  s.put("\xFF\x15");
  EXPECT_TRUE(s.state.key_line_on);
  EXPECT_EQ(cells(s.state, 25, 1, 3), "1  ");
  // Writing row 25 must not carry the cursor along, so the start position is checked again.
  EXPECT_EQ(s.state.row, 7);
  EXPECT_EQ(s.state.column, 12);
  // The same code is a toggle: the second time it has to blank the whole of row 25, not only the
  // cells read above.
  s.put("\xFF\x15");
  EXPECT_FALSE(s.state.key_line_on);
  EXPECT_EQ(test_support::row_text(s.state, 25), blanks(80));
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST(EditCodes, SwitchingThemOffForgetsAWaitingPrefix) {
  ScreenOnConsole s;
  s.start_at(1, 1);
  s.screen.set_edit_codes(true);
  // Sent alone, so the screen is still waiting for the second byte when edit codes go off.
  s.put("\xFF");
  s.screen.set_edit_codes(false);
  // Written as two literals because \x0BA would be read as a single escape.
  s.put("\x0B" "A");  // home, then a glyph: not the edit code 11 followed by nothing
  EXPECT_EQ(cells(s.state, 1, 1, 1), "A");
  // Column 2 shows that 0x0B wrote no glyph: otherwise A would have landed one column further on.
  EXPECT_EQ(s.state.column, 2);
}

TEST(Glyphs, TakeTheCurrentAttribute) {
  ScreenOnConsole s;
  s.start_at(1, 1);
  s.put("A");
  s.screen.colour(14);
  s.put("B");
  s.screen.colour(9);
  // From column 3 the tab fills columns 3 to 8, and both ends of that run are checked for the new
  // attribute.
  s.put("\t");
  EXPECT_EQ(s.state.cell(1, 1).attribute, 0x07);
  EXPECT_EQ(s.state.cell(1, 2).attribute, 0x0E);
  EXPECT_EQ(s.state.cell(1, 3).attribute, 0x09);
  EXPECT_EQ(s.state.cell(1, 8).attribute, 0x09);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST(Scrolling, MovesOnlyTheTextWindowAndBlanksInTheCurrentAttribute) {
  ScreenOnConsole s;
  s.screen.clear_screen();
  // Puts text on row 25, so a scroll that reached beyond the text window would be noticed.
  s.screen.toggle_key_line();
  for (int row = 1; row <= 24; ++row) {
    s.screen.place_cursor(row, 1);
    // Row r gets the r-th letter, A on row 1 to X on row 24. After one scroll row 1 must hold B
    // and row 23 must hold X.
    s.put(std::string(1, static_cast<char>('A' + row - 1)));
  }
  // Set after the letters are written, so 0x0E can only come from the row that the scroll blanks.
  s.screen.colour(14);
  s.screen.place_cursor(24, 5);
  s.screen.line_end();
  EXPECT_EQ(cells(s.state, 1, 1, 1), "B");
  EXPECT_EQ(cells(s.state, 23, 1, 1), "X");
  EXPECT_EQ(test_support::row_text(s.state, 24), blanks(80));
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.state.cell(24, column).attribute, 0x0E);
  EXPECT_EQ(cells(s.state, 25, 1, 2), "1 ");
  EXPECT_EQ(s.state.cell(25, 1).attribute, 0x07);
  EXPECT_EQ(s.state.scroll_count, 1u);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST(Geometry, ComesFromTheConsoleSize) {
  struct Row {
    int columns, rows, width, height;
  };
  // The last three sizes fall back to 80 x 25: 24 rows is too few, 132 x 60 is not taken as it is,
  // and neither is 41 x 44.
  const Row rows[] = {{80, 25, 80, 25}, {40, 25, 40, 25}, {80, 43, 80, 43}, {80, 50, 80, 50}, {40, 50, 40, 50},
                      {80, 24, 80, 25}, {132, 60, 80, 25}, {41, 44, 80, 25}};
  for (const Row& r : rows) {
    ScreenOnConsole s(ScreenSetup{r.columns, r.rows});
    EXPECT_EQ(s.screen.width(), r.width) << r.columns << "x" << r.rows;
    EXPECT_EQ(s.screen.height(), r.height) << r.columns << "x" << r.rows;
  }
}

TEST(SetUp, StartsAtTheShellsCursorAndTouchesNothing) {
  ScreenOnConsole s(ScreenSetup{80, 25, {12, 30}});
  EXPECT_EQ(s.state.row, 12);
  EXPECT_EQ(s.state.column, 30);
  EXPECT_FALSE(s.state.scroll_once);
  EXPECT_FALSE(s.console.activated);
  // No cursor shape has been sent either, so the terminal is as the shell left it until the first
  // output.
  EXPECT_TRUE(s.console.shape_history.empty());
  EXPECT_EQ(s.state.attribute, 0x07);
}

TEST(SetUp, ACursorOnTheLastRowStartsOnRowHMinus1AndScrollsOnceAtActivation) {
  ScreenOnConsole s(ScreenSetup{80, 25, {25, 1}});
  EXPECT_EQ(s.state.row, 24);
  EXPECT_TRUE(s.state.scroll_once);
  // The first byte activates the screen, which carries out the waiting scroll before A is written
  // on row 24.
  s.put("A");
  EXPECT_EQ(s.state.scroll_count, 1u);
  EXPECT_FALSE(s.state.scroll_once);
  EXPECT_EQ(cells(s.state, 24, 1, 2), "A ");
  // The screen's own count and the console's must agree; a scroll that was not reported would
  // leave this one at 0.
  EXPECT_EQ(s.console.scrolls, 1);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST(SetUp, ACursorOutsideTheScreenOfALargerTerminalIsKeptInside) {
  // 100 x 30 is shown as 80 x 25, so row 30 becomes 24 and column 95 becomes 80. As the cursor was
  // below row 24, a scroll is due as well.
  ScreenOnConsole s(ScreenSetup{100, 30, {30, 95}});
  EXPECT_EQ(s.state.row, 24);
  EXPECT_EQ(s.state.column, 80);
  EXPECT_TRUE(s.state.scroll_once);
}

TEST(SetUp, WithoutADisplayTheScreenIs80By25InMemory) {
  // The three flags are stdout_console, stdin_console and display. Size and cursor are given
  // values other than the defaults to show that they are ignored.
  ScreenOnConsole s(ScreenSetup{40, 50, {9, 9}, false, false, false});
  EXPECT_EQ(s.screen.width(), 80);
  EXPECT_EQ(s.screen.height(), 25);
  EXPECT_EQ(s.state.row, 1);
  EXPECT_EQ(s.state.column, 1);
  s.screen.clear_screen();
  s.screen.colour(14);
  // Here the screen's state is active while the console's is not, a difference
  // console_mirrors_screen accepts only without a display.
  EXPECT_TRUE(s.state.activated);
  EXPECT_FALSE(s.console.activated);
  EXPECT_TRUE(s.console.stdout_bytes.empty());
}

TEST(Activation, HidesTheCursorAndPlacesIt) {
  ScreenOnConsole s(ScreenSetup{80, 25, {10, 4}});
  s.put("Z");
  ASSERT_TRUE(s.console.activated);
  EXPECT_EQ(s.console.activated_size.columns, 80);
  EXPECT_EQ(s.console.activated_size.rows, 25);
  // Has to stop the test, because front() on an empty vector is undefined.
  ASSERT_FALSE(s.console.shape_history.empty());
  EXPECT_EQ(s.console.shape_history.front(), platform::CursorShape::hidden);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

}  // namespace
}  // namespace degcalc::screen
