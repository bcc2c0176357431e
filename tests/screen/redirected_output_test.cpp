// Character output while standard output is redirected: the bytes written, the counted
// column, and the destination rule with the echo state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_fixture.hpp"

namespace degcalc::screen {
namespace {

using test_support::cells;
using test_support::console_mirrors_screen;
using test_support::ScreenOnConsole;
using test_support::ScreenSetup;

// The parameter matters for echo, which goes to the screen only if standard input is on the
// console.
ScreenSetup redirected(bool stdin_console = true) {
  ScreenSetup setup;
  setup.stdout_console = false;
  setup.stdin_console = stdin_console;
  return setup;
}

// bytes is what goes in and written is what standard output receives. They differ at line ends,
// which become CR LF, and at edit-code prefixes, which are dropped.
struct RedirectedCase {
  const char* name;
  unsigned start_column;
  std::string bytes;
  std::string written;
  unsigned end_column;
  bool edit_codes = false;
};

void PrintTo(const RedirectedCase& c, std::ostream* out) { *out << c.name; }
std::string case_name(const ::testing::TestParamInfo<RedirectedCase>& info) {
  return test_support::test_name(info.param.name);
}

class RedirectedBytes : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(RedirectedBytes, AreWrittenAndCounted) {
  const RedirectedCase& c = GetParam();
  ScreenOnConsole s(redirected());
  // Set directly, so a case can start at column 300 without 299 bytes turning up in the output.
  s.state.redirected_column = c.start_column;
  s.screen.set_edit_codes(c.edit_codes);
  s.put(c.bytes);
  EXPECT_EQ(s.console.stdout_bytes, c.written);
  EXPECT_EQ(s.state.redirected_column, c.end_column);
  // While redirected, the reported column is the counted one and not the screen cursor's.
  EXPECT_EQ(s.screen.output_column(), static_cast<int>(c.end_column));
  EXPECT_FALSE(s.console.activated);
  EXPECT_EQ(s.console.bells, 0);
}

// Most bytes count one column, but a tab counts up to the next stop: 300 goes to 305, as 305 = 8 *
// 38 + 1. A line end, 0x0B and 0x0C set the column back to 1. The screen width plays no part, so
// four letters from 79 give 83. With edit codes, FF FF, a and FF 08 are three written bytes, so
// column 1 becomes 4.
const std::vector<RedirectedCase> redirected_cases = {
    {"text then line end", 1, "AB\r", "AB\r\n", 1},
    {"line feed inside a text", 1, "A\nB", "A\r\nB", 2},
    {"bell is written and sounds nothing", 5, "\x07", "\x07", 6},
    {"tab from 8 to 9", 8, "\t", "\t", 9},
    {"tab from 9 to 17", 9, "\t", "\t", 17},
    {"tab from 1 to 9", 1, "\t", "\t", 9},
    {"tab beyond the screen width", 300, "\t", "\t", 305},
    {"0x0B and 0x0C are written and reset the column", 7, "\x0B" "ab\x0C", "\x0B" "ab\x0C", 1},
    {"cursor bytes are written as they are", 1, "\x1C\x1D\x1E\x1F\x08", "\x1C\x1D\x1E\x1F\x08", 6},
    {"no wrapping past the screen width", 79, "abcd", "abcd", 83},
    {"0xFF without edit codes is a byte", 1, "\xFF", "\xFF", 2},
    {"edit codes: the prefix is not written", 1, "\xFF\xFF" "a\xFF\x08", "\xFF" "a\x08", 4, true},
    {"edit codes: a prefixed line end is CR LF", 4, "\xFF\x0D", "\r\n", 1, true},
};
INSTANTIATE_TEST_SUITE_P(Bytes, RedirectedBytes, ::testing::ValuesIn(redirected_cases), case_name);

TEST(RedirectedColumn, CountsPast255) {
  ScreenOnConsole s(redirected());
  // 300 bytes would wrap a count held in eight bits; the column has to read 301.
  s.screen.put_text(std::string(300, 'x'));
  EXPECT_EQ(s.screen.output_column(), 301);
  s.screen.line_end();
  EXPECT_EQ(s.screen.output_column(), 1);
}

TEST(RedirectedColumn, StopsAtItsLimitInsteadOfWrapping) {
  ScreenOnConsole s(redirected());
  // The a reaches the limit; b, c and the tab must then leave the column there.
  s.state.redirected_column = redirected_column_limit - 1;
  s.put("abc\t");
  EXPECT_EQ(s.state.redirected_column, redirected_column_limit);
  // The column is returned as a signed number, so the limit has to stay positive after the
  // conversion.
  EXPECT_GT(s.screen.output_column(), 0);
}

TEST(Destination, EchoWithStdinOnTheConsoleGoesToTheScreen) {
  ScreenOnConsole s(redirected(true));
  // Done before echo starts, so the cells and the cursor begin from a known state.
  s.screen.clear_screen();
  s.screen.set_echo(true);
  s.screen.set_edit_codes(true);
  s.put("ab\x01");
  EXPECT_TRUE(s.console.stdout_bytes.empty());
  EXPECT_EQ(cells(s.state, 1, 1, 3), "ab\x01");
  // Echoed bytes are not part of the redirected output and must not move its column.
  EXPECT_EQ(s.state.redirected_column, 1u);
  EXPECT_EQ(s.screen.output_column(), 1);  // the counted column, not the cursor
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));

  s.screen.set_echo(false);  // Enter: the whole line once more, to standard output
  s.put("ab\x01");
  EXPECT_EQ(s.console.stdout_bytes, "ab\x01");
  // Still where the echo left it, after three glyphs: the second writing went past the screen.
  EXPECT_EQ(s.state.column, 4);
}

TEST(Destination, EchoWithBothRedirectedGoesNowhere) {
  ScreenOnConsole s(redirected(false));
  // Activates the screen, so the blank cells and unmoved cursor below show that the echo was
  // dropped.
  s.screen.clear_screen();
  s.screen.set_echo(true);
  // Text, a line end and a bell, so cells, cursor and sound would each give away an echo that got
  // through.
  s.put("abc\r\x07");
  EXPECT_TRUE(s.console.stdout_bytes.empty());
  EXPECT_EQ(cells(s.state, 1, 1, 3), "   ");
  EXPECT_EQ(s.state.row, 1);
  EXPECT_EQ(s.state.column, 1);
  EXPECT_EQ(s.state.redirected_column, 1u);
  EXPECT_EQ(s.console.bells, 0);
}

TEST(Destination, EchoIsIgnoredWhileStandardOutputIsTheConsole) {
  // Standard output is the console and standard input is not, the reverse of the first echo test.
  ScreenOnConsole s(ScreenSetup{80, 25, {1, 1}, true, false});
  s.screen.clear_screen();
  s.screen.set_echo(true);
  s.put("abc");
  s.screen.set_echo(false);
  s.put("d");
  // The four letters follow one another without a gap or repeat, so switching echo on and off
  // changed nothing.
  EXPECT_EQ(cells(s.state, 1, 1, 4), "abcd");
  EXPECT_TRUE(s.console.stdout_bytes.empty());
}

}  // namespace
}  // namespace degcalc::screen
