// Whole runs of the conversion procedure through the in-memory console: the screens that the
// user sees after each kind of ending, the error report's layout, and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/console.hpp"
#include "procedure/conversion.hpp"
#include "errors/run_error.hpp"
#include "runtime/program.hpp"

namespace degcalc::runtime {
namespace {

using platform::Key;
using platform::MemoryConsole;

const Key enter{13, 0x1C};

// Types each answer and ends it with Enter; keys typed ahead wait in the queue.
void answer(MemoryConsole& console, const std::vector<std::string>& answers) {
  for (const std::string& a : answers) {
    console.type(a);
    console.keys.push_back(enter);
  }
}

std::string padded(std::string text, int width = 80) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

struct Row {
  int row;
  std::string text;
  std::uint8_t attribute;  // of the row's first cell
};

void expect_rows(const MemoryConsole& console, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    EXPECT_EQ(console.row_text(r.row), padded(r.text, console.activated_size.columns)) << "row " << r.row;
    EXPECT_EQ(console.at(r.row, 1).attribute, r.attribute) << "row " << r.row;
  }
}

const std::string t1 = "          CONVERSION DE COORDONN\x90" "ES";
const std::string t2 = "          de valeurs angulaires \xA0 valeurs d\x82" "cimals:";
const std::string t3 = "          Valeurs angulaires:";
const std::string t4 = "          Degr\x82" "es..... ";
const std::string t5 = "          Minutes..... ";
const std::string t6 = "          Seconds..... ";
const std::string t7 = "          Valeur decimal:";
const std::string t8 = "          Degr\x82" "es......";
const std::string t9 = "                          press ENTER to finish";

TEST(Run, NormalRunLeavesTheFinalScreenAndEndsWithStatusZero) {
  MemoryConsole console;
  answer(console, {"45", "30", "0", ""});
  EXPECT_EQ(run(console, procedure::conversion_procedure), 0);
  expect_rows(console, {
      {1, "", 0x07}, {2, "", 0x07}, {3, "", 0x07},
      {4, t1, 0x0E}, {5, t2, 0x0E},
      {6, "", 0x07}, {7, "", 0x07},
      {8, t3, 0x07}, {9, "", 0x07},
      {10, t4 + "45", 0x0E}, {11, t5 + "30", 0x0E}, {12, t6 + "0", 0x0E},
      {13, "", 0x07}, {14, "", 0x07},
      {15, t7, 0x07}, {16, "", 0x07},
      {17, t8 + " 45.5 ", 0x0E},
      {18, "", 0x07}, {19, "", 0x07}, {20, "", 0x07},
      {21, t9, 0x07}, {22, "", 0x07}, {25, "", 0x07},
  });
  // The result and the blank the print operation adds after it are yellow; nothing is blue.
  for (int column = 24; column <= 29; ++column) EXPECT_EQ(console.at(17, column).attribute, 0x0E);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) EXPECT_NE(console.at(row, column).attribute, 0x09);
  EXPECT_EQ(console.restores, 1);
  EXPECT_EQ(console.cursor_at_restore.row, 22);
  EXPECT_EQ(console.cursor_at_restore.column, 1);
  EXPECT_EQ(console.stdout_bytes, "");
}

TEST(Run, OverflowInTheFormulaIsReportedWithTheClosingPrompt) {
  MemoryConsole console;
  answer(console, {"3.4E+38", "3.4E+38", "0"});
  console.keys_after_discard.push_back({'x', 0x2D});
  EXPECT_EQ(run(console, procedure::conversion_procedure), 1);
  expect_rows(console, {
      {15, "", 0x07},
      {16, "Overflow in module DEGCALC1 at address 0B2F:01F4", 0x07},
      {17, "", 0x07},
      {18, "Hit any key to return to system", 0x07},
  });
  EXPECT_EQ(console.cursor_at_restore.row, 19);
  EXPECT_EQ(console.cursor_at_restore.column, 1);
  EXPECT_TRUE(console.keys.empty());  // the one key after the pause was taken
  EXPECT_GE(console.discards, 1);
  EXPECT_GT(console.paused_milliseconds, 0);
}

TEST(Run, KeysTypedBeforeTheClosingPromptDoNotEndIt) {
  MemoryConsole console;
  answer(console, {"3.4E+38", "3.4E+38", "0"});
  console.type("typed ahead");
  // Only the key after the discard ends the wait; with none, the memory console throws.
  EXPECT_THROW(run(console, procedure::conversion_procedure), platform::NoKeyWaiting);
}

TEST(Run, BreakAtTheDegreesPromptShowsBreakBehindTheTypedText) {
  MemoryConsole console;
  console.type("12");
  console.keys.push_back({3, 0x2E});  // Ctrl-C
  // The break stop discards waiting keys, then the closing prompt does: Ctrl-C typed after
  // that ends the wait like any key.
  console.keys_after_discard.push_back({3, 0x2E});
  console.late_keys_at_discard = 2;
  EXPECT_EQ(run(console, procedure::conversion_procedure), 130);
  expect_rows(console, {
      {10, t4 + "12*Break*", 0x0E},
      {11, "Hit any key to return to system", 0x07},
  });
  EXPECT_EQ(console.cursor_at_restore.row, 12);
  EXPECT_EQ(console.cursor_at_restore.column, 1);
}

TEST(Run, CtrlBreakTypedAheadStopsAtTheFirstInput) {
  MemoryConsole console;
  console.keys.push_back({0, 0});  // Ctrl-Break, typed while the title was printed
  console.keys_after_discard.push_back(enter);
  console.late_keys_at_discard = 2;
  EXPECT_EQ(run(console, procedure::conversion_procedure), 130);
  expect_rows(console, {{10, t4 + "*Break*", 0x0E}, {11, "Hit any key to return to system", 0x07}});
}

TEST(Run, RedirectedOutputGetsTheReportAndNoClosingPrompt) {
  MemoryConsole console;
  console.stdout_console = false;
  answer(console, {"3.4E+38", "3.4E+38", "0"});
  EXPECT_EQ(run(console, procedure::conversion_procedure), 1);
  const std::string tail = "\r\n\r\n\r\nOverflow in module DEGCALC1 at address 0B2F:01F4\r\n";
  ASSERT_GE(console.stdout_bytes.size(), tail.size());
  EXPECT_EQ(console.stdout_bytes.substr(console.stdout_bytes.size() - tail.size()), tail);
  EXPECT_EQ(console.stdout_bytes.find("Hit any key"), std::string::npos);
}

// Special errors that the program never raises, but whose reports have their own layout.
constexpr std::uint16_t out_of_stack_space = 0x9007;
constexpr std::uint16_t fatal_out_of_memory = 0x9802;  // a fatal start-up error

// A procedure that raises one error from a step with a known report position.
template <std::uint16_t code>
void raising_procedure(Program& p) {
  p.run.report_position = 0x0123;
  errors::raise_error(code);
}

struct ReportCase {
  const char* name;
  void (*procedure)(Program&);
  std::string report;
  bool closing_prompt;  // shown after the report when both standard streams are the console
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

bool shows_closing_prompt(const MemoryConsole& console) {
  for (int row = 1; row <= console.activated_size.rows; ++row)
    if (console.row_text(row).rfind("Hit any key to return to system", 0) == 0) return true;
  return false;
}

class ErrorReport : public testing::TestWithParam<ReportCase> {};

// The report as bytes of a redirected run, then the same error on the console: the closing
// prompt follows it there unless the error is a fatal start-up error.
TEST_P(ErrorReport, HasTheFixedLayout) {
  MemoryConsole redirected;
  redirected.stdout_console = false;
  redirected.stdin_console = false;
  EXPECT_EQ(run(redirected, GetParam().procedure), 1);
  EXPECT_EQ(redirected.stdout_bytes, GetParam().report);

  MemoryConsole console;
  console.keys_after_discard.push_back(enter);
  EXPECT_EQ(run(console, GetParam().procedure), 1);
  EXPECT_EQ(shows_closing_prompt(console), GetParam().closing_prompt);
  EXPECT_EQ(console.key_waits.size(), GetParam().closing_prompt ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorReport, testing::Values(
    ReportCase{"Overflow", raising_procedure<errors::error_overflow>, "\r\nOverflow in module DEGCALC1 at address 0B2F:0123\r\n", true},
    ReportCase{"NumberOne", raising_procedure<1>, "\r\nUnprintable error in module DEGCALC1 at address 0B2F:0123\r\n", true},
    ReportCase{"Number255", raising_procedure<255>, "\r\nUnprintable error in module DEGCALC1 at address 0B2F:0123\r\n", true},
    ReportCase{"InputPastEnd", raising_procedure<errors::error_input_past_end>, "\r\nInput past end of file in module DEGCALC1 at address 0B2F:0123\r\n", true},
    ReportCase{"OutOfStackSpace", raising_procedure<out_of_stack_space>, "\r\nOut of stack space in module DEGCALC1 at address 0B2F:0123\r\n", true},
    ReportCase{"FatalStartUp", raising_procedure<errors::first_fatal_start_up_error>, "\r\nRequires DOS 2.10 or later\r\n", false}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(Run, FatalStartUpErrorHasNoClosingPromptOnTheConsole) {
  MemoryConsole console;
  EXPECT_EQ(run(console, raising_procedure<fatal_out_of_memory>), 1);
  EXPECT_EQ(console.key_waits.size(), 0u);
  EXPECT_EQ(console.discards, 0);
}

TEST(Run, RefusalsAtTheBottomScrollTheTextWindow) {
  MemoryConsole console;
  // Each refusal adds three rows below the prompt; eight of them reach past row 24.
  answer(console, {"x", "x", "x", "x", "x", "x", "x", "x", "1", "0", "0", ""});
  EXPECT_EQ(run(console, procedure::conversion_procedure), 0);
  // The closing wait ends on row 23; its line end scrolled the window once more.
  EXPECT_EQ(console.row_text(23), padded(t9));
  EXPECT_EQ(console.row_text(24), padded(""));
  EXPECT_EQ(console.row_text(25), padded(""));  // the last row never scrolls
  EXPECT_EQ(console.cursor_at_restore.row, 24);
  EXPECT_EQ(console.cursor_at_restore.column, 1);
}

TEST(Run, FortyColumnScreenWrapsTheSecondTitleLine) {
  MemoryConsole console({40, 25}, {1, 1});
  answer(console, {"1", "2", "3", ""});
  EXPECT_EQ(run(console, procedure::conversion_procedure), 0);
  EXPECT_EQ(console.activated_size.columns, 40);
  expect_rows(console, {{4, t1, 0x0E}, {5, t2.substr(0, 40), 0x0E}, {6, t2.substr(40), 0x0E},
                        {7, "", 0x07}});
}

TEST(Run, FiftyRowScreenKeepsEverythingOnScreen) {
  MemoryConsole console({80, 50}, {50, 1});
  answer(console, {"45", "30", "0", ""});
  EXPECT_EQ(run(console, procedure::conversion_procedure), 0);
  EXPECT_EQ(console.activated_size.rows, 50);
  expect_rows(console, {{4, t1, 0x0E}, {17, t8 + " 45.5 ", 0x0E}, {21, t9, 0x07}});
}

TEST(Run, No87TextComesFirstOnStandardOutput) {
  MemoryConsole console;
  console.stdout_console = false;
  console.environment_entries["NO87"] = "  software please";
  answer(console, {"10", "20", "30", ""});
  EXPECT_EQ(run(console, procedure::conversion_procedure), 0);
  EXPECT_EQ(console.stdout_bytes.rfind("software please\r\n\r\n", 0), 0u);
  EXPECT_NE(console.stdout_bytes.find(" 10.34167 \r\n"), std::string::npos);
}

}  // namespace
}  // namespace degcalc::runtime
