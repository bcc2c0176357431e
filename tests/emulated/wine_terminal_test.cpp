// The Windows build in a pseudo-terminal under wine, read by libvterm: wine shows its console
// on the terminal (the cells the program writes with WriteConsoleOutputW, the cursor's
// position and visibility) and makes console key events from the terminal's bytes. What the
// runs cover is the program's own side of that: the whole procedure's final screen, editing
// keys as wine delivers them, a refused answer, the break key and the closing prompt, the
// screen's size and viewport from the window's size, and memory that runs out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "procedure_screen.hpp"
#include "pty_session.hpp"

namespace degcalc::terminal_test {
namespace {

constexpr int start_up_milliseconds = 30000;  // a wine prefix that has to wake up first
constexpr int step_milliseconds = 10000;

SessionOptions options(int rows = 25, int columns = 80) {
  SessionOptions o;
  o.program = DEGCALC_WINE_RUNNER;
  o.rows = rows;
  o.columns = columns;
  o.environment = {"TERM=xterm", "LANG=C.UTF-8"};
  return o;
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int characters(const std::string& utf8) {
  int count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

// Waits for the prompt on `row` with the visible cursor behind it, then types the answer.
void answer(PtySession& s, int row, const std::string& prompt, const std::string& keys,
            int timeout = step_milliseconds) {
  ASSERT_TRUE(s.wait_until(
      [&] {
        const CursorLook c = s.terminal().cursor();
        return s.terminal().row_text(row) == without_trailing_blanks(prompt) && c.visible &&
               c.row == row && c.column == characters(prompt) + 1;
      },
      timeout))
      << "no prompt on row " << row << ":\n"
      << s.terminal().screen_text();
  s.type(keys);
}

TEST(WineConsole, WholeRunLeavesItsLastScreen) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "45\r", start_up_milliseconds);
  answer(s, 11, minutes_prompt, "30\r");
  answer(s, 12, seconds_prompt, "0\r");
  ASSERT_TRUE(s.wait_for_text(21, "press ENTER", step_milliseconds)) << s.terminal().screen_text();
  s.type("\r");
  const auto status = s.wait_exit(step_milliseconds);
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
  EXPECT_EQ(exit_code(*status), 0);
  const VirtualTerminal& t = s.terminal();
  for (int row : {1, 2, 3, 6, 7, 9, 13, 14, 16, 18, 19, 20, 22, 23, 24, 25})
    EXPECT_EQ(t.row_text(row), "") << "row " << row;
  EXPECT_EQ(t.row_text(4), title);
  EXPECT_EQ(t.row_text(5), subtitle);
  EXPECT_EQ(t.row_text(8), "          Valeurs angulaires:");
  EXPECT_EQ(t.row_text(10), degrees_prompt + "45");
  EXPECT_EQ(t.row_text(11), minutes_prompt + "30");
  EXPECT_EQ(t.row_text(12), seconds_prompt + "0");
  EXPECT_EQ(t.row_text(15), "          Valeur decimal:");
  EXPECT_EQ(t.row_text(17), "          Degrées...... 45.5");
  EXPECT_EQ(t.row_text(21), finish_prompt);
  EXPECT_TRUE(t.cursor().visible) << "the cursor handed back";
}

TEST(WineConsole, RefusedAnswerIsAskedAgain) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "abc\r", start_up_milliseconds);
  answer(s, 13, degrees_prompt, "");
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "abc");
  EXPECT_EQ(s.terminal().row_text(12), "Redo from start");
}

// Wine's console turns the terminal's Ctrl-C into a Ctrl-C signal even with processed input
// off, and drops the keys that wait before it: so the control handler's path to the break key
// is what runs here, and the typed text is let in first.
TEST(WineConsole, CtrlCBreaksAndAKeyEndsTheClosingPrompt) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "12", start_up_milliseconds);
  ASSERT_TRUE(s.wait_for_text(10, degrees_prompt + "12", step_milliseconds));
  s.pump(200);
  s.type("\x03");
  ASSERT_TRUE(s.wait_for_text(11, closing_prompt, step_milliseconds)) << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "12*Break*");
  s.pump(500);  // the closing prompt's pause, after which keys count
  s.type("x");
  const auto status = s.wait_exit(step_milliseconds);
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
  EXPECT_EQ(exit_code(*status), 130);
  EXPECT_EQ(s.terminal().cursor().row, 12);
  EXPECT_EQ(s.terminal().cursor().column, 1);
}

// The console's window gives the screen's size: 40 columns here, so the subtitle wraps.
TEST(WineConsole, FortyColumnWindow) {
  PtySession s(options(25, 40));
  answer(s, 11, degrees_prompt, "1", start_up_milliseconds);
  EXPECT_EQ(s.terminal().row_text(4), title);
  EXPECT_EQ(s.terminal().row_text(5), "          de valeurs angulaires á valeur");
  EXPECT_EQ(s.terminal().row_text(6), "s décimals:");
}

// 50 rows: the key line (Ctrl-T) goes on row 50.
TEST(WineConsole, FiftyRowWindowHasItsKeyLineOnRowFifty) {
  PtySession s(options(50, 80));
  answer(s, 10, degrees_prompt, "\x14", start_up_milliseconds);
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cell(50, 73).text == "1"; }, step_milliseconds))
      << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().cell(50, 1).text, "1");
  EXPECT_EQ(s.terminal().row_text(25), "");
}

// A window smaller than the screen shows the part that holds the cursor.
TEST(WineConsole, SmallerWindowFollowsTheCursor) {
  PtySession s(options(24, 60));
  const std::string long_answer(45, '1');
  answer(s, 10, degrees_prompt, long_answer, start_up_milliseconds);
  // The cursor is in screen column 69: the window shows columns 10 to 69.
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cursor().column == 60; }, step_milliseconds))
      << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(10), " Degrées..... " + long_answer);
  s.type("\x1b[H");  // Home: back to column 24, the window shows columns 1 to 60 again
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cursor().column == 24; }, step_milliseconds));
  EXPECT_EQ(s.terminal().row_text(4), title);
}

// Standard output to a file, standard input the console: the display is CONOUT$, so the
// typed answers show on the console while the prompts go to the file.
TEST(WineConsole, RedirectedOutputStillShowsTheAnswersOnTheConsole) {
  SessionOptions o = options();
  o.stdout_to_file = true;
  PtySession s(o);
  // Each answer once its prompt is in the file: wine's console takes keys typed before the
  // program has set its input mode in the mode it had, a line at a time.
  const std::pair<const char*, const char*> steps[] = {
      {"Degr\x82" "es..... ", "45\r"}, {"Minutes..... ", "30\r"},
      {"Seconds..... ", "0\r"}, {"press ENTER to finish", "\r"}};
  for (const auto& [prompt, keys] : steps) {
    ASSERT_TRUE(s.wait_until([&] { return s.stdout_file().find(prompt) != std::string::npos; },
                             start_up_milliseconds))
        << s.stdout_file();
    s.pump(200);
    s.type(keys);
  }
  const auto status = s.wait_exit(step_milliseconds);
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text() << "\nfile:\n" << s.stdout_file();
  EXPECT_EQ(exit_code(*status), 0);
  const std::string file = s.stdout_file();
  EXPECT_NE(file.find("CONVERSION DE COORDONN\x90" "ES\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Degr\x82" "es...... 45.5 \r\n"), std::string::npos) << file;
  EXPECT_NE(s.terminal().screen_text().find("45"), std::string::npos) << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().screen_text().find("CONVERSION"), std::string::npos);
}

// One line edited with the keys that wine's console turns into key events.
TEST(WineConsole, EditingKeys) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "", start_up_milliseconds);
  const Edit steps[] = {
      {"ab cd", "ab cd", 29},
      {"\x1b[D", "ab cd", 28},     // Left
      {"X", "ab cX", 29},          // overwrite
      {"\x1b[H", "ab cX", 24},     // Home
      {"\x1b[3~", "b cX", 24},     // Del
      {"\x1b[F", "b cX", 28},      // End
      {"\x7f", "b c", 27},         // Backspace
      {"\x1b[H\x1b[2~1", "1b c", 25},  // Home, Ins, then a character is inserted
      {"\x15", "", 24},            // Ctrl-U erases the line
      {"7", "7", 25},
  };
  expect_edits(s, 10, degrees_prompt, steps, step_milliseconds);
  if (::testing::Test::HasFatalFailure()) return;
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(11, "Minutes", step_milliseconds)) << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "7");
}

// Answers each prompt once it is there, and the closing prompt wherever it comes (an error
// report has one too); the exit status, or none when the run did not end.
std::optional<int> answer_until_the_end(PtySession& s) {
  const std::pair<int, const char*> answers[] = {{10, "45\r"}, {11, "30\r"}, {12, "0\r"}};
  const std::string* prompts[] = {&degrees_prompt, &minutes_prompt, &seconds_prompt};
  auto closing = [&] { return s.terminal().screen_text().find("press ENTER") != std::string::npos; };
  for (int step = 0; step < 3 && !s.ended() && !closing(); ++step) {
    const auto [row, keys] = answers[step];
    const std::string prompt = without_trailing_blanks(*prompts[step]);
    const bool asked = s.wait_until(
        [&] {
          const CursorLook c = s.terminal().cursor();
          return s.ended() || closing() ||
                 (s.terminal().row_text(row) == prompt && c.visible && c.row == row);
        },
        step == 0 ? start_up_milliseconds : step_milliseconds);
    if (!asked || s.ended() || closing()) break;
    s.type(keys);
  }
  if (s.wait_until([&] { return s.ended() || closing(); }, step_milliseconds) && !s.ended()) {
    s.pump(200);  // past the closing prompt's pause, which drops keys typed before it
    s.type("\r");
  }
  return s.wait_exit(step_milliseconds);
}

// Memory that runs out on wine's console, at each point where the bytes in use reach a new
// most (found and failed as wine_faults_test.cpp does for redirected runs, with the same copy
// of the program and its limited heap): the error 7 report on the console and status 1, or
// the whole run; never a fault of the run-time; the cursor handed back.
TEST(WineConsole, MemoryThatRunsOutIsReportedOnTheConsole) {
  const std::string records_path = testing::TempDir() + "degcalc-console-heap-records";
  SessionOptions o = options();
  o.program = DEGCALC_WINE_LIMITED_HEAP;
  std::vector<std::size_t> limits{0};
  {
    SessionOptions whole = o;
    whole.environment.push_back("DEGCALC_HEAP_RECORDS=" + records_path);
    PtySession s(whole);
    const auto status = answer_until_the_end(s);
    ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
    ASSERT_EQ(exit_code(*status), 0) << s.terminal().screen_text();
    std::ifstream records(records_path);
    for (std::size_t most = 0; records >> most;) limits.push_back(most - 1);
    std::remove(records_path.c_str());
    ASSERT_GT(limits.size(), 2u) << "the run allocated nothing";
  }
  for (const std::size_t limit : limits) {
    SessionOptions limited = o;
    limited.environment.push_back("DEGCALC_HEAP_LIMIT=" + std::to_string(limit));
    PtySession s(limited);
    const auto status = answer_until_the_end(s);
    const std::string where = "a heap of " + std::to_string(limit) + " bytes:\n" + s.terminal().screen_text();
    ASSERT_TRUE(status.has_value()) << where;
    if (exit_code(*status) == 0) {
      EXPECT_NE(limit, 0u) << where;
      EXPECT_EQ(s.terminal().row_text(17), "          Degr\u00e9es...... 45.5") << where;
    } else {
      EXPECT_EQ(exit_code(*status), 1) << where;
      EXPECT_NE(s.terminal().screen_text().find("Out of memory in module DEGCALC1"), std::string::npos) << where;
    }
    EXPECT_TRUE(s.terminal().cursor().visible) << where;
  }
}

}  // namespace
}  // namespace degcalc::terminal_test
