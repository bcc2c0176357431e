// The print operation: the fit rule, the item ending, and a Single's item text, on the screen
// and on redirected standard output. Singles are converted by the software number text.
#include "screen/print.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numbers/arithmetic.hpp"
#include "screen_fixture.hpp"

namespace degcalc::screen {
namespace {

using test_support::blanks;
using test_support::cells;
using test_support::console_mirrors_screen;
using test_support::row_text;
using test_support::ScreenOnConsole;
using test_support::ScreenSetup;

const numbers::Arithmetic& arithmetic() { return numbers::software_arithmetic(); }

// Prints a Single as the procedure does, into a number-text buffer of its own.
void print_number(TextScreen& screen, float value, Ending ending) {
  numbers::NumberTextBuffer number_text;
  print_single(screen, arithmetic(), number_text, value, ending);
}

// Only standard output is redirected; standard input stays on the console and the width stays 80,
// which the fit rule still uses.
ScreenSetup redirected() {
  ScreenSetup setup;
  setup.stdout_console = false;
  return setup;
}

// Column 81 means the item starts in pending wrap. Each expected row is compared over all 80
// cells, so its text has to be padded with blanks to the full width.
struct FitCase {
  const char* name;
  int column;  // output column before the item
  std::string text;
  Ending ending;
  int end_row, end_column;  // the screen starts on row 5
  std::vector<std::pair<int, std::string>> rows_from_column_1;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }
std::string case_name(const ::testing::TestParamInfo<FitCase>& info) { return test_support::test_name(info.param.name); }

// Covers the rule on the screen only; the redirected side, where the column is counted, has its
// own tests below.
class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, OnTheScreen) {
  const FitCase& c = GetParam();
  ScreenOnConsole s;
  s.start_at(5, 1);
  // Leads up to the wanted column with dots: none for column 1, and 80 for column 81, which fills
  // the row and leaves pending wrap.
  s.screen.put_text(std::string(static_cast<std::size_t>(c.column - 1), '.'));
  // The fit depends on this column, so the checks after it would mean nothing if the lead were
  // wrong.
  ASSERT_EQ(s.screen.output_column(), c.column);
  print_text(s.screen, c.text, c.ending);
  EXPECT_EQ(s.state.row, c.end_row);
  EXPECT_EQ(s.state.column, c.end_column);
  for (const auto& [row, text] : c.rows_from_column_1) EXPECT_EQ(cells(s.state, row, 1, 80), text) << "row " << row;
  EXPECT_TRUE(console_mirrors_screen(s.console, s.state));
}

std::string dots(int count) { return std::string(static_cast<std::size_t>(count), '.'); }
// Runs through a to z and starts again, so a lost or doubled byte at a row break shows. For 90
// letters the second row begins at index 80, which is 'c' (80 = 3 * 26 + 2).
std::string letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// An item of n bytes at column c fits when c - 1 + n is at most 80. At column 71 ten letters reach
// exactly 80 and stay; eleven would reach 81, so the whole item moves to row 6. At column 1 there
// is nothing to gain from a line end, so 90 letters simply wrap, 80 and 10. From column 3 the line
// end comes first and the same letters take rows 6 and 7. In pending wrap an empty text with a
// line end makes one break, not two.
const std::vector<FitCase> fit_cases = {
    {"empty text with line end is one line end", 7, "", Ending::line_end, 6, 1, {{5, dots(6) + blanks(74)}, {6, blanks(80)}}},
    {"empty text without line end writes nothing", 7, "", Ending::none, 5, 7, {}},
    {"empty text in pending wrap is one line end", 81, "", Ending::line_end, 6, 1, {{6, blanks(80)}}},
    {"exactly the rest of the row fits and leaves pending wrap", 71, letters(10), Ending::none, 5, 81,
     {{5, dots(70) + letters(10)}}},
    {"exactly the rest of the row then line end is one break", 71, letters(10), Ending::line_end, 6, 1,
     {{5, dots(70) + letters(10)}, {6, blanks(80)}}},
    {"one byte too long moves whole to the next row", 71, letters(11), Ending::none, 6, 12,
     {{5, dots(70) + blanks(10)}, {6, letters(11) + blanks(69)}}},
    {"longer than W at column 1 wraps without a line end first", 1, letters(90), Ending::none, 6, 11,
     {{5, letters(80)}, {6, letters(90).substr(80) + blanks(70)}}},
    {"longer than W elsewhere gets a line end first then wraps", 3, letters(90), Ending::none, 7, 11,
     {{5, dots(2) + blanks(78)}, {6, letters(80)}}},
    {"in pending wrap an item starts the next row", 81, "abc", Ending::line_end, 7, 1,
     {{5, dots(80)}, {6, "abc" + blanks(77)}}},
    {"control bytes pass to character output", 1, "a\tb\rc", Ending::none, 6, 2,
     {{5, "a" + blanks(7) + "b" + blanks(71)}, {6, "c" + blanks(79)}}},
};
INSTANTIATE_TEST_SUITE_P(Texts, FitRule, ::testing::ValuesIn(fit_cases), case_name);

TEST(PrintText, OnFortyColumnsTheSecondTitleWrapsWithoutAnExtraLineEnd) {
  // The literal is split after \x82 because the following c is a hex digit and would join the
  // escape.
  const std::string title = "          de valeurs angulaires \xA0 valeurs d\x82" "cimals:";
  // The rows expected below are cut by bytes: 51 is longer than the 40 columns, and leaves 11
  // bytes and 29 blanks on row 2.
  ASSERT_EQ(title.size(), 51u);
  ScreenOnConsole s(ScreenSetup{40, 25});
  s.screen.clear_screen();
  print_text(s.screen, title, Ending::line_end);
  EXPECT_EQ(row_text(s.state, 1), title.substr(0, 40));
  EXPECT_EQ(row_text(s.state, 2), title.substr(40) + blanks(29));
  EXPECT_EQ(s.state.row, 3);
  EXPECT_EQ(s.state.column, 1);
}

TEST(PrintText, RedirectedUsesTheCountedColumnAndTheScreenWidth) {
  ScreenOnConsole s(redirected());
  print_text(s.screen, dots(75), Ending::none);
  print_text(s.screen, "abcde", Ending::none);  // 75 + 5 = 80: fits
  print_text(s.screen, "f", Ending::none);      // column 81: a line end first
  print_text(s.screen, "", Ending::line_end);
  // One CR LF before the f and one after it: filling column 80 writes no break by itself.
  EXPECT_EQ(s.console.stdout_bytes, dots(75) + "abcde\r\nf\r\n");
  EXPECT_FALSE(s.console.activated);
}

TEST(PrintText, RedirectedEmptyTextWithLineEndIsCrLfOnly) {
  ScreenOnConsole s(redirected());
  print_text(s.screen, "", Ending::line_end);
  print_text(s.screen, "", Ending::line_end);
  EXPECT_EQ(s.console.stdout_bytes, "\r\n\r\n");
}

TEST(PrintSingle, IsTheNumberTextAndOneBlank) {
  struct Row {
    float value;
    std::string item;
  };
  // A positive number has a blank where a negative one has its minus, and a fraction has no zero
  // before the point. 1e-7 is still written out, while 1.5e-7 takes an exponent.
  const Row rows[] = {{12.5f, " 12.5 "}, {-12.5f, "-12.5 "}, {0.0f, " 0 "}, {1e-7f, " .0000001 "}, {1.5e-7f, " 1.5E-07 "}, {45.50417f, " 45.50417 "}};
  for (const Row& r : rows) {
    // A new screen for each value, so the bytes written hold a single item.
    ScreenOnConsole s(redirected());
    print_number(s.screen, r.value, Ending::none);
    EXPECT_EQ(s.console.stdout_bytes, r.item) << r.value;
  }
}

TEST(PrintSingle, TheResultLineOnRedirectedOutput) {
  ScreenOnConsole s(redirected());
  const std::string label = "          Degr\x82" "es......";
  print_text(s.screen, label, Ending::none);
  // The label is 23 bytes, with the accented letter as one byte, so the number starts in column
  // 24.
  EXPECT_EQ(s.screen.output_column(), 24);
  print_number(s.screen, 0.5f, Ending::line_end);
  EXPECT_EQ(s.console.stdout_bytes, label + " .5 \r\n");
}

TEST(PrintSingle, OnTheScreenTheBlankTakesTheCurrentColours) {
  ScreenOnConsole s;
  s.screen.clear_screen();
  // Comes after the clear, so cells that were not printed keep 0x07.
  s.screen.colour(14);
  print_text(s.screen, "          Degr\x82" "es......", Ending::none);
  print_number(s.screen, -2.25f, Ending::line_end);
  EXPECT_EQ(cells(s.state, 1, 24, 7), "-2.25  ");
  // "-2.25 " covers columns 24 to 29. Its last blank looks the same as the cleared cell in column
  // 30, so only the attribute tells that it was printed.
  for (int column = 24; column <= 29; ++column) EXPECT_EQ(s.state.cell(1, column).attribute, 0x0E);
  EXPECT_EQ(s.state.cell(1, 30).attribute, 0x07);  // beyond the item: as the clear left it
  EXPECT_EQ(s.state.row, 2);
  EXPECT_EQ(s.state.column, 1);
}

TEST(PrintSingle, TheFitCountsTheAppendedBlank) {
  struct Row {
    int column;
    bool moved;
  };
  // From column 75 the six bytes end in column 80 and fit; from 76 they would need 81. Without the
  // blank the number has five bytes and would still fit at 76, so that row proves the blank is
  // counted.
  const Row rows[] = {{75, false}, {76, true}, {1, false}};
  for (const Row& r : rows) {  // " 12.5 " is six columns
    ScreenOnConsole s;
    s.start_at(5, r.column);
    print_number(s.screen, 12.5f, Ending::none);
    EXPECT_EQ(s.state.row, r.moved ? 6 : 5) << "from column " << r.column;
    // Reads back from the cursor, which works for both outcomes: columns 75 to 80 when the item
    // stayed at 75, columns 1 to 6 when it moved.
    EXPECT_EQ(cells(s.state, s.state.row, s.state.column - 6, 6), " 12.5 ") << "from column " << r.column;
  }
}

}  // namespace
}  // namespace degcalc::screen
