// The clear-screen and colour operations, the bell, cursor shapes, the key line, the standard
// output channel and console restore.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/run_error.hpp"
#include "screen_fixture.hpp"

namespace degcalc::screen {
namespace {

using platform::CursorShape;
using test_support::blanks;
using test_support::cells;
using test_support::console_mirrors_screen;
using test_support::row_text;
using test_support::ScreenOnConsole;
using test_support::ScreenSetup;

// Only standard output changes here; standard input keeps the setup's default, so a test that
// wants both streams redirected clears stdin_console itself.
ScreenSetup redirected_stdout() {
  ScreenSetup setup;
  setup.stdout_console = false;
  return setup;
}

// Rows and columns count from 1 with both ends included, and a cell matches only when its
// character and its attribute both do.
bool every_cell_is(const ScreenState& state, Cell expected) {
  for (int row = 1; row <= state.height; ++row)
    for (int column = 1; column <= state.width; ++column)
      if (state.cell(row, column) != expected) return false;
  return true;
}

// The text is written before the colour changes, so a clear that blanked only the characters, or
// used the old attribute, would fail the check of every cell.
TEST(ClearScreen, BlanksEverythingInTheCurrentAttributeAndGoesHome) {
  ScreenOnConsole s(ScreenSetup{80, 25, {12, 5}});
  s.put("some text");
  s.screen.colour(14);
  s.screen.clear_screen();
  // 0x20 is a space, and 0x0E is foreground 14 on background 0.
  EXPECT_TRUE(every_cell_is(s.state, Cell{0x20, 0x0E}));
  EXPECT_EQ(s.state.row, 1);
  EXPECT_EQ(s.state.column, 1);
  EXPECT_EQ(s.state.foreground, 14);
  EXPECT_EQ(s.state.background, 0);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// Eighty characters from column 1 fill row 7 and leave the column at 81, one past the edge: the
// wrap waits for the next character. The ASSERT stops the test if no wrap is pending, since the
// rest would then prove nothing.
TEST(ClearScreen, EndsAPendingWrap) {
  ScreenOnConsole s;
  s.start_at(7, 1);
  s.put(std::string(80, 'x'));
  ASSERT_EQ(s.state.column, 81);
  s.screen.clear_screen();
  EXPECT_EQ(s.state.row, 1);
  EXPECT_EQ(s.state.column, 1);
  // A wrap still pending would carry this character to another row instead of the home position.
  s.put("A");
  EXPECT_EQ(cells(s.state, 1, 1, 2), "A ");
}

// The key line is first drawn in the starting colour, so finding 0x09 on row 25 after the second
// clear shows that it was drawn again and not merely left alone.
TEST(ClearScreen, RedrawsTheKeyLineWhileItIsOn) {
  ScreenOnConsole s;
  s.screen.clear_screen();
  s.screen.toggle_key_line();
  s.screen.colour(9);
  s.screen.clear_screen();
  // Each key takes eight columns: the "1" and seven blanks, then the "2" starts at column 9.
  EXPECT_EQ(cells(s.state, 25, 1, 10), "1       2 ");
  EXPECT_EQ(s.state.cell(25, 1).attribute, 0x09);
  EXPECT_EQ(row_text(s.state, 24), blanks(80));
  EXPECT_EQ(s.state.row, 1);
  EXPECT_EQ(s.state.column, 1);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// Colour and clear act on the console even when standard output goes elsewhere, while the two
// characters of text go to the redirected stream alone.
TEST(ClearScreen, WritesNothingToARedirectedStandardOutput) {
  ScreenOnConsole s(redirected_stdout());
  s.screen.put_text("AB");
  s.screen.colour(14);
  s.screen.clear_screen();
  s.screen.colour(7, 1);
  EXPECT_EQ(s.console.stdout_bytes, "AB");
  // Two characters counted from column 1 give 3; the clear does not set this count back, though it
  // sends the screen's own cursor home.
  EXPECT_EQ(s.state.redirected_column, 3u);
  ASSERT_TRUE(s.console.activated);
  // The cell keeps 0x0E from the clear, because the later colour call affects only what is written
  // after it.
  EXPECT_EQ(s.console.at(1, 1), (platform::Cell{0x20, 0x0E}));
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// The attribute takes the low four bits of the foreground, the low three bits of the background
// times 16, and 0x80 when the foreground is 16 or more. For 20 on 9 that is 4 + 1 * 16 + 0x80 =
// 0x94; for 15 on 8 the background falls to 0, giving 0x0F.
TEST(Colour, SetsTheAttributeFromForegroundAndBackground) {
  struct Row {
    int foreground, background;  // -1: the foreground-only form
    std::uint8_t attribute;
  };
  const Row rows[] = {{7, -1, 0x07},  {14, -1, 0x0E}, {9, -1, 0x09},  {0, -1, 0x00},  {15, -1, 0x0F},
                      {16, -1, 0x80}, {31, -1, 0x8F}, {14, 1, 0x1E},  {15, 8, 0x0F},  {1, 15, 0x71},
                      {20, 9, 0x94},  {0, 7, 0x70},   {31, 15, 0xFF}, {7, 0, 0x07}};
  for (const Row& r : rows) {
    // A new screen for each row keeps a background set by one row out of the foreground-only rows,
    // which expect background 0.
    ScreenOnConsole s;
    if (r.background < 0) s.screen.colour(r.foreground);
    else s.screen.colour(r.foreground, r.background);
    EXPECT_EQ(s.state.attribute, r.attribute) << r.foreground << ", " << r.background;
  }
}

// Background 4 times 16 plus foreground 14 is 0x4E.
TEST(Colour, ForegroundOnlyKeepsTheBackground) {
  ScreenOnConsole s;
  s.screen.colour(7, 4);
  s.screen.colour(14);
  EXPECT_EQ(s.state.background, 4);
  EXPECT_EQ(s.state.attribute, 0x4E);
}

TEST(Colour, OutOfRangeRaisesError5AndChangesNothing) {
  struct Row {
    int foreground, background;
  };
  // The rows step just past the limits, 31 for the foreground and 15 for the background, and also
  // go far beyond them. Since -1 selects the foreground-only call in this table, the negative
  // background is -2, written as -1 - 1.
  const Row rows[] = {{32, -1}, {-1, -1}, {1000, -1}, {7, 16}, {7, -1 - 1}, {32, 3}, {-5, 20}};
  for (const Row& r : rows) {
    ScreenOnConsole s;
    // Starting from colours other than the defaults makes a partial change visible: if the
    // foreground were stored before the background was checked, the row 7, 16 would leave 7 in
    // place of 9.
    s.screen.colour(9, 2);
    try {
      if (r.background == -1) s.screen.colour(r.foreground);
      else s.screen.colour(r.foreground, r.background);
      // Reached only when the call returns normally, so a missing error fails the test instead of
      // passing unnoticed.
      ADD_FAILURE() << "no error for " << r.foreground << ", " << r.background;
    } catch (const errors::RunError& e) {
      EXPECT_EQ(e.code, 5);
    }
    EXPECT_EQ(s.state.foreground, 9);
    EXPECT_EQ(s.state.background, 2);
    EXPECT_EQ(s.state.attribute, 0x29);
  }
}

// The tables above use -1 only as their own marker; handed to the two-argument form it is a
// background out of range.
TEST(Colour, BackgroundMinusOneIsAnErrorNotTheForegroundOnlyForm) {
  ScreenOnConsole s;
  EXPECT_THROW(s.screen.colour(7, -1), errors::RunError);
}

// Activation comes before the range check, so it stays in effect after the throw.
TEST(Colour, ActivatesTheScreenEvenWhenItRaises) {
  ScreenOnConsole s;
  EXPECT_THROW(s.screen.colour(99), errors::RunError);
  EXPECT_TRUE(s.state.activated);
  EXPECT_TRUE(s.console.activated);
}

// Both the written cell and the untouched one beside it keep 0x07; a colour call must not repaint
// the screen.
TEST(Colour, LeavesCellsAlreadyOnTheScreen) {
  ScreenOnConsole s;
  s.start_at(1, 1);
  s.put("A");
  s.screen.colour(12, 1);
  EXPECT_EQ(s.state.cell(1, 1).attribute, 0x07);
  EXPECT_EQ(s.state.cell(1, 2).attribute, 0x07);
}

TEST(Bell, RingsTheConsoleOrWritesByte7ToRedirectedOutput) {
  ScreenOnConsole on_console;
  on_console.screen.bell();
  EXPECT_EQ(on_console.console.bells, 1);
  EXPECT_TRUE(on_console.console.stdout_bytes.empty());

  // The text before the bell moves the counted column to 3, so a bell counted as a character would
  // show up as 4.
  ScreenOnConsole redirected(redirected_stdout());
  redirected.screen.put_text("AB");
  redirected.screen.bell();
  EXPECT_EQ(redirected.console.bells, 0);
  EXPECT_EQ(redirected.console.stdout_bytes, "AB\x07");
  EXPECT_EQ(redirected.state.redirected_column, 3u);  // outside character output
}

TEST(Cursor, ShapesReachTheConsoleWhileThePositionFollowsTheScreen) {
  ScreenOnConsole s;
  s.start_at(4, 10);
  s.screen.show_cursor(CursorShape::normal);
  EXPECT_EQ(s.console.shape, CursorShape::normal);
  s.screen.show_cursor(CursorShape::insert);
  EXPECT_EQ(s.console.shape, CursorShape::insert);
  s.screen.hide_cursor();
  EXPECT_EQ(s.console.shape, CursorShape::hidden);
  EXPECT_EQ(s.state.cursor_shape, CursorShape::hidden);
  // The cursor position must follow the output even while hidden: three characters from column 10
  // put it at 13.
  s.put("abc");
  EXPECT_EQ(s.console.cursor.row, 4);
  EXPECT_EQ(s.console.cursor.column, 13);
  // The first hidden entry comes before the three calls made here; the other entries match those
  // calls in order.
  const std::vector<CursorShape> expected{CursorShape::hidden, CursorShape::normal, CursorShape::insert,
                                          CursorShape::hidden};
  EXPECT_EQ(s.console.shape_history, expected);
}

// Positions out of range are clamped, not refused: rows to 1 to 25, columns to 1 to 81. Column 81
// is allowed because it is the state of a full row whose wrap is pending.
TEST(Cursor, PlacementIsKeptOnTheScreen) {
  ScreenOnConsole s;
  s.screen.place_cursor(0, 90);
  EXPECT_EQ(s.state.row, 1);
  EXPECT_EQ(s.state.column, 81);
  s.screen.place_cursor(99, -3);
  EXPECT_EQ(s.state.row, 25);
  EXPECT_EQ(s.state.column, 1);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// The cursor starts away from row 25 so that the checks at the end can tell whether drawing the
// key line put it back.
TEST(KeyLine, ShowsTenKeysOnEightyColumns) {
  ScreenOnConsole s;
  s.start_at(9, 33);
  s.screen.colour(14);
  s.screen.toggle_key_line();
  std::string expected;
  // Each number is padded to eight columns, so ten keys fill the row exactly and the tenth starts
  // at 9 * 8 + 1 = 73.
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    expected += number + blanks(8 - static_cast<int>(number.size()));
  }
  EXPECT_EQ(row_text(s.state, 25), expected);
  EXPECT_EQ(cells(s.state, 25, 73, 2), "10");
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.state.cell(25, column).attribute, 0x0E);
  EXPECT_EQ(s.state.row, 9);
  EXPECT_EQ(s.state.column, 33);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// The eight-column width is kept on the narrower screen, so 40 / 8 = 5 keys fit.
TEST(KeyLine, ShowsFiveKeysOnFortyColumns) {
  ScreenOnConsole s(ScreenSetup{40, 25});
  s.start_at(3, 3);
  s.screen.toggle_key_line();
  EXPECT_EQ(row_text(s.state, 25), "1       2       3       4       5       ");
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// Text is written before, between and after the two switches; it joins up as "abcde" only if
// neither switch moves the cursor.
TEST(KeyLine, SwitchedOffBlanksTheLastRowAndTypingContinues) {
  ScreenOnConsole s;
  s.start_at(9, 1);
  s.put("ab");
  s.screen.toggle_key_line();
  s.put("cd");
  s.screen.toggle_key_line();
  s.put("e");
  EXPECT_EQ(row_text(s.state, 25), blanks(80));
  EXPECT_EQ(cells(s.state, 9, 1, 6), "abcde ");
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST(KeyLine, StaysWhileTheTextWindowScrolls) {
  ScreenOnConsole s;
  s.start_at(24, 1);
  s.screen.toggle_key_line();
  // Row 24 is the bottom of the scrolling text, so these line ends push rows up many times over
  // and would carry the key line away if row 25 scrolled with them.
  for (int i = 0; i < 30; ++i) s.screen.line_end();
  EXPECT_EQ(cells(s.state, 25, 1, 2), "1 ");
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// While a line is edited the key line goes where the line goes: to the screen when either
// standard stream is the console, nowhere when both are redirected.
TEST(KeyLine, FollowsTheEchoWhenStandardOutputIsRedirected) {
  ScreenOnConsole typed(redirected_stdout());
  typed.screen.clear_screen();
  typed.screen.set_echo(true);
  typed.screen.toggle_key_line();
  EXPECT_EQ(cells(typed.state, 25, 1, 2), "1 ");
  EXPECT_TRUE(typed.console.stdout_bytes.empty());

  ScreenSetup both_redirected = redirected_stdout();
  both_redirected.stdin_console = false;
  ScreenOnConsole piped(both_redirected);
  piped.screen.clear_screen();
  piped.screen.set_echo(true);
  piped.screen.toggle_key_line();
  // The switch is still recorded when there is nowhere to draw the line.
  EXPECT_TRUE(piped.state.key_line_on);
  EXPECT_EQ(row_text(piped.state, 25), blanks(80));
  EXPECT_TRUE(piped.console.stdout_bytes.empty());
}

// The echo is on when the key line is switched on and off when the clear redraws it. The redraw
// must still reach the screen, and leave both the redirected bytes and their counted column as
// they were.
TEST(KeyLine, AClearWithTheEchoOffDrawsItOnTheScreenNotOnStandardOutput) {
  ScreenOnConsole s(redirected_stdout());
  s.screen.clear_screen();
  s.screen.set_echo(true);
  s.screen.toggle_key_line();
  s.screen.set_echo(false);
  s.screen.clear_screen();
  EXPECT_EQ(cells(s.state, 25, 1, 2), "1 ");
  EXPECT_TRUE(s.console.stdout_bytes.empty());
  EXPECT_EQ(s.state.redirected_column, 1u);
}

TEST(Channel, WritesAtTheCursorAsATeletypeInTheCellsOwnAttribute) {
  ScreenOnConsole s;
  s.screen.colour(14);
  s.screen.clear_screen();  // cells now 0x0E
  // The current colour now differs from the colour of the cells, which tells output that keeps
  // each cell's attribute from output that applies the current one.
  s.screen.colour(9);
  s.screen.place_cursor(3, 5);
  // The carriage return goes to column 1 and the line feed to row 4, where "C" leaves the cursor
  // at column 2. The bell byte rings without taking a cell.
  s.screen.channel_write("AB\r\nC\x07");
  EXPECT_EQ(cells(s.state, 3, 5, 2), "AB");
  EXPECT_EQ(cells(s.state, 4, 1, 1), "C");
  EXPECT_EQ(s.state.cell(3, 5).attribute, 0x0E);
  EXPECT_EQ(s.state.cell(4, 1).attribute, 0x0E);
  EXPECT_EQ(s.state.row, 4);
  EXPECT_EQ(s.state.column, 2);
  EXPECT_EQ(s.console.bells, 1);
  EXPECT_TRUE(s.console.stdout_bytes.empty());
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST(Channel, LineFeedKeepsTheColumnAndScrollsAtTheBottom) {
  ScreenOnConsole s;
  s.start_at(24, 10);
  s.screen.put_text("T4");
  s.screen.channel_write("*Break*\n");
  // "T4" fills columns 10 and 11 and "*Break*" columns 12 to 18, leaving the column at 19. The
  // line feed on row 24 then scrolls the text up to row 23 without returning the column to 1.
  EXPECT_EQ(cells(s.state, 23, 10, 9), "T4*Break*");
  EXPECT_EQ(s.state.row, 24);
  EXPECT_EQ(s.state.column, 19);
  EXPECT_EQ(s.state.scroll_count, 1u);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// The first two characters fill columns 79 and 80, and the third goes to the start of row 3.
TEST(Channel, WrapsAtTheLastColumn) {
  ScreenOnConsole s;
  s.start_at(2, 79);
  s.screen.channel_write("xyz");
  EXPECT_EQ(cells(s.state, 2, 79, 2), "xy");
  EXPECT_EQ(cells(s.state, 3, 1, 1), "z");
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// Tab, backspace and escape each fill one cell and advance by one, so the column goes from 1 to 4.
TEST(Channel, ControlBytesOtherThanCrLfBelAreGlyphs) {
  ScreenOnConsole s;
  s.start_at(1, 1);
  s.screen.channel_write("\t\x08\x1B");
  EXPECT_EQ(cells(s.state, 1, 1, 3), "\t\x08\x1B");
  EXPECT_EQ(s.state.column, 4);
}

TEST(Channel, GoesUnchangedToRedirectedStandardOutput) {
  ScreenOnConsole s(redirected_stdout());
  s.screen.put_text("Q");
  s.screen.channel_write("\r\nOverflow\x07\n");
  EXPECT_EQ(s.console.stdout_bytes, "Q\r\nOverflow\x07\n");
  // Only the "Q" is counted; the channel's bytes pass through without moving the count, carriage
  // return and line feed included.
  EXPECT_EQ(s.state.redirected_column, 2u);
  EXPECT_FALSE(s.console.activated);
}

// Ten characters from column 1 leave the cursor at 11, and it must already be there when the
// console is handed back.
TEST(Restore, PlacesTheCursorAndLeavesTheScreen) {
  ScreenOnConsole s;
  s.start_at(12, 1);
  s.screen.put_text("last words");
  s.screen.restore();
  EXPECT_EQ(s.console.restores, 1);
  EXPECT_EQ(s.console.cursor_at_restore.row, 12);
  EXPECT_EQ(s.console.cursor_at_restore.column, 11);
  EXPECT_EQ(cells(s.state, 12, 1, 10), "last words");
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

TEST(Restore, SwitchesTheKeyLineOffAndBlanksTheLastRow) {
  ScreenOnConsole s;
  s.start_at(5, 5);
  s.screen.toggle_key_line();
  // The colour changes after the key line is drawn, so 0x0E on row 25 shows that restore blanked
  // the row in the current attribute.
  s.screen.colour(14);
  s.screen.restore();
  EXPECT_FALSE(s.state.key_line_on);
  EXPECT_EQ(row_text(s.state, 25), blanks(80));
  EXPECT_EQ(s.state.cell(25, 1).attribute, 0x0E);
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

// Restore must not activate the screen just to leave it, yet the console still gets its one
// restore call.
TEST(Restore, WithoutActivationTouchesNoCellButHandsTheTerminalBack) {
  ScreenOnConsole s(ScreenSetup{80, 25, {7, 7}});
  s.screen.restore();
  EXPECT_FALSE(s.console.activated);
  EXPECT_EQ(s.console.restores, 1);
}

}  // namespace
}  // namespace degcalc::screen
