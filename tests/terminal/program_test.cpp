// The real program in a pseudo-terminal read by libvterm: what a user sees (cells, colours,
// cursor) through whole runs, editing keys as terminals send them, terminal sizes, resizes,
// signals from outside, and the terminal as it is handed back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "procedure_screen.hpp"
#include "pty_session.hpp"

namespace degcalc::terminal_test {
namespace {

constexpr std::uint32_t yellow = 0xFFFF55;
constexpr std::uint32_t grey = 0xAAAAAA;
constexpr std::uint32_t black = 0x000000;

SessionOptions options(int rows = 25, int columns = 80) {
  SessionOptions o;
  o.program = DEGCALC_BINARY;
  o.rows = rows;
  o.columns = columns;
  return o;
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int killed_by(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

int row_with(const VirtualTerminal& t, const std::string& text) {
  for (int row = 1; row <= t.rows(); ++row)
    if (t.row_text(row).find(text) != std::string::npos) return row;
  return 0;
}

bool wait_for_anywhere(PtySession& s, const std::string& text, int timeout = 5000) {
  return s.wait_until([&] { return row_with(s.terminal(), text) != 0; }, timeout);
}

// Waits for the prompt on `row` with the cursor behind it, then types the answer.
void answer(PtySession& s, int row, const std::string& prompt, const std::string& keys) {
  ASSERT_TRUE(s.wait_until([&] {
    const CursorLook c = s.terminal().cursor();
    return s.terminal().row_text(row) == prompt.substr(0, prompt.size() - 1) && c.visible &&
           c.row == row;
  })) << "no prompt on row " << row << ":\n"
      << s.terminal().screen_text();
  s.type(keys);
}

// Rows 10 to 12 and 21: the four answers of a run, typed when each prompt is there.
void normal_answers(PtySession& s, const std::string& degrees = "45", int first_row = 10) {
  answer(s, first_row, degrees_prompt, degrees + "\r");
  answer(s, first_row + 1, minutes_prompt, "30\r");
  answer(s, first_row + 2, seconds_prompt, "0\r");
  ASSERT_TRUE(s.wait_for_text(first_row + 11, "press ENTER")) << s.terminal().screen_text();
  s.type("\r");
}

// The terminal as the user had it: termios, cursor visible, autowrap on (checked last, as the
// check writes on the screen).
void expect_terminal_handed_back(PtySession& s) {
  EXPECT_TRUE(same_modes(s.modes_at_start(), s.modes_now())) << "termios not restored";
  EXPECT_TRUE(s.terminal().cursor().visible);
  EXPECT_EQ(s.terminal().cursor().shape, 1) << "the user's cursor shape (CSI 0 SP q)";
  EXPECT_TRUE(s.terminal().autowrap_on());
  EXPECT_FALSE(s.terminal().alt_sends_escape()) << "Alt as the user had it";
}

void expect_row(const VirtualTerminal& t, int row, const std::string& text, std::uint32_t colour) {
  EXPECT_EQ(t.row_text(row), text) << "row " << row;
  const CellLook look = t.cell(row, 11);
  EXPECT_EQ(look.foreground, colour) << "row " << row;
  EXPECT_EQ(look.background, black) << "row " << row;
}

// Types `keys` that lead to the closing prompt, and the key that then ends the run.
void end_at_closing_prompt(PtySession& s, const std::string& keys, int expected_exit_code) {
  s.type(keys);
  ASSERT_TRUE(wait_for_anywhere(s, closing_prompt)) << s.terminal().screen_text();
  s.pump(300);
  s.type("x");
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exit_code(*status), expected_exit_code);
}

// Ends a run quickly from any prompt: a break, status 130.
void break_off(PtySession& s) { end_at_closing_prompt(s, "\x03", 130); }

TEST(Program, NormalRunLeavesItsLastScreen) {
  SessionOptions o = options();
  o.shell_output = "$ ls\r\nnotes.txt\r\n$ degcalc\r\n";
  PtySession s(o);
  normal_answers(s);
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
  EXPECT_EQ(exit_code(*status), 0);
  const VirtualTerminal& t = s.terminal();
  EXPECT_EQ(t.lines_pushed_to_scrollback(), 3) << "the shell's lines go to the scrollback";
  for (int row : {1, 2, 3, 6, 7, 9, 13, 14, 16, 18, 19, 20, 22, 23, 24, 25})
    EXPECT_EQ(t.row_text(row), "") << "row " << row;
  expect_row(t, 4, title, yellow);
  expect_row(t, 5, subtitle, yellow);
  expect_row(t, 8, "          Valeurs angulaires:", grey);
  expect_row(t, 10, degrees_prompt + "45", yellow);
  expect_row(t, 11, minutes_prompt + "30", yellow);
  expect_row(t, 12, seconds_prompt + "0", yellow);
  expect_row(t, 15, "          Valeur decimal:", grey);
  expect_row(t, 17, "          Degrées...... 45.5", yellow);
  EXPECT_EQ(t.cell(17, 29).text, " ");
  EXPECT_EQ(t.cell(17, 25).foreground, yellow);
  EXPECT_EQ(t.row_text(21), finish_prompt);
  EXPECT_EQ(t.cell(21, 27).foreground, grey);
  EXPECT_EQ(t.cursor().row, 22);
  EXPECT_EQ(t.cursor().column, 1);
  EXPECT_EQ(s.output().find("\x1b[?1049h"), std::string::npos) << "never the alternate screen";
  EXPECT_EQ(t.bells(), 0);
  expect_terminal_handed_back(s);
}

TEST(Program, KeysTypedWhileTheCursorIsAskedForAreKept) {
  SessionOptions o = options();
  o.keys_before_cursor_report = "45\r30\r0\r\r";
  PtySession s(o);
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
  EXPECT_EQ(exit_code(*status), 0);
  EXPECT_EQ(s.terminal().row_text(17), "          Degrées...... 45.5");
  expect_terminal_handed_back(s);
}

// Keys typed after the final Enter (a paste, fast typing) stay in the terminal's input queue
// for the shell, escape sequences whole, though they reach the terminal in the same write as
// that Enter.
TEST(Program, KeysTypedAfterTheFinalEnterStayForTheShell) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "45\r");
  answer(s, 11, minutes_prompt, "30\r");
  answer(s, 12, seconds_prompt, "0\r");
  ASSERT_TRUE(s.wait_for_text(21, "press ENTER")) << s.terminal().screen_text();
  const std::string ahead = "ls -l\x1b[D\x1b[3~é\r";
  s.type("\r" + ahead);
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
  EXPECT_EQ(exit_code(*status), 0);
  ::fcntl(s.slave(), F_SETFL, ::fcntl(s.slave(), F_GETFL) | O_NONBLOCK);
  std::string left;
  char buffer[256];
  for (ssize_t n; (n = ::read(s.slave(), buffer, sizeof buffer)) > 0;) left.append(buffer, n);
  EXPECT_EQ(left, ahead) << "the shell's keys";
  expect_terminal_handed_back(s);
}

TEST(Program, RefusedAnswerIsAskedAgain) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "abc\r");
  answer(s, 13, degrees_prompt, "");  // a row passed over, "Redo from start", the prompt
  const VirtualTerminal& t = s.terminal();
  EXPECT_EQ(t.row_text(10), degrees_prompt + "abc");
  EXPECT_EQ(t.row_text(11), "");
  EXPECT_EQ(t.row_text(12), "Redo from start");
  EXPECT_EQ(t.cell(12, 1).foreground, yellow);
  s.type("45\r");
  answer(s, 14, minutes_prompt, "30\r");
  break_off(s);
}

TEST(Program, OverflowShowsTheReportAndTheClosingPrompt) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "3.4E+38\r");
  answer(s, 11, minutes_prompt, "3.4E+38\r");
  answer(s, 12, seconds_prompt, "0\r");
  ASSERT_TRUE(wait_for_anywhere(s, closing_prompt)) << s.terminal().screen_text();
  const int prompt_row = row_with(s.terminal(), closing_prompt);
  EXPECT_EQ(s.terminal().row_text(prompt_row - 1), "") << "an empty row before the prompt";
  EXPECT_NE(s.terminal().row_text(prompt_row - 2).find("Overflow in module DEGCALC1"),
            std::string::npos)
      << s.terminal().screen_text();
  s.pump(300);  // the pause, after which keys count
  ASSERT_FALSE(s.wait_exit(200).has_value()) << "ended without a key";
  s.type("x");
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exit_code(*status), 1);
  EXPECT_EQ(s.terminal().cursor().row, prompt_row + 1);
  EXPECT_EQ(s.terminal().cursor().column, 1);
  expect_terminal_handed_back(s);
}

TEST(Program, CtrlCAtTheDegreesPromptBreaks) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "12\x03");
  ASSERT_TRUE(s.wait_for_text(11, closing_prompt)) << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "12*Break*");
  s.pump(300);
  s.type("\x03");  // Ctrl-C counts as the key at the closing prompt
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exit_code(*status), 130);
  EXPECT_EQ(s.terminal().cursor().row, 12);
  EXPECT_EQ(s.terminal().cursor().column, 1);
  expect_terminal_handed_back(s);
}

// The read and write calls a process has made so far, as the system counts them.
struct CallCounts {
  long reads = -1;
  long writes = -1;
};

CallCounts call_counts(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  CallCounts counts;
  for (std::string name; io >> name;) {
    long value = 0;
    io >> value;
    if (name == "syscr:") counts.reads = value;
    if (name == "syscw:") counts.writes = value;
  }
  return counts;
}

// A typed key costs one read of its byte and its echo one write: no read of the wake-up pipe,
// no read that finds nothing, no update split in two. Each key waits for its echo, so that no
// key is typed ahead.
TEST(Program, EachTypedKeyIsReadOnceAndEchoedInOneWrite) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "");
  s.pump_until_quiet(100, 2000);
  const CallCounts before = call_counts(s.program_pid());
  ASSERT_GE(before.reads, 0) << "no /proc/<pid>/io";
  constexpr int keys = 40;
  for (int k = 0; k < keys; ++k) {
    const std::size_t echoed = s.output().size();
    s.type(k % 2 == 0 ? "7" : "\x7f");
    ASSERT_TRUE(s.wait_until([&] { return s.output().size() > echoed; })) << "no echo of key " << k;
    s.pump_until_quiet(20, 1000);
  }
  const CallCounts after = call_counts(s.program_pid());
  EXPECT_EQ(after.reads - before.reads, keys);
  EXPECT_EQ(after.writes - before.writes, keys);
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt.substr(0, degrees_prompt.size() - 1));
  break_off(s);
}

TEST(Program, CtrlTShowsAndHidesTheKeyLine) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "4\x14");
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cell(25, 73).text == "1"; }))
      << s.terminal().screen_text();
  const VirtualTerminal& t = s.terminal();
  EXPECT_EQ(t.cell(25, 1).text, "1");
  EXPECT_EQ(t.cell(25, 9).text, "2");
  EXPECT_EQ(t.cell(25, 74).text, "0");
  EXPECT_EQ(t.cursor().row, 10) << "the cursor stays on the line";
  s.type("5\x14");
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().row_text(25).empty(); }));
  EXPECT_EQ(t.row_text(10), degrees_prompt + "45");
  break_off(s);
}

TEST(Program, InsertKeyChangesTheCursorShape) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "");
  EXPECT_EQ(s.terminal().cursor().shape, 2) << "overwrite: a blinking underline";
  EXPECT_TRUE(s.terminal().cursor().blinking);
  s.type("\x1b[2~");
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cursor().shape == 1; }))
      << "insert: a blinking block";
  EXPECT_TRUE(s.terminal().cursor().blinking);
  s.type("\x1b[D");  // Left leaves insert mode
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cursor().shape == 2; }));
  break_off(s);
}

// One line edited with the keys as xterm sends them; after each step the row and cursor.
TEST(Program, EditingKeysAsTerminalsSendThem) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "");
  const Edit steps[] = {
      {"ab cd", "ab cd", 29},
      {"\x1b[1;5D", "ab cd", 27},    // Ctrl-Left: to the start of "cd"
      {"X", "ab Xd", 28},            // overwrite
      {"\x1b[H", "ab Xd", 24},       // Home
      {"\x1b[1;5C", "ab Xd", 27},    // Ctrl-Right
      {"\x1b[3~", "ab d", 27},       // Del
      {"\x1b[F", "ab d", 28},        // End
      {"\x7f", "ab ", 27},           // Backspace as DEL
      {"\x08", "ab", 26},            // Backspace as BS
      {"\x1b[H\x1b[C", "ab", 25},    // Home, Right
      {"\x1b[1;5F", "a", 25},        // Ctrl-End erases to the end
      {"12", "a12", 27},
      {"\x1b", "", 24},              // Esc alone erases the line
      {"7", "7", 25},
  };
  expect_edits(s, 10, degrees_prompt, steps, 5000);
  if (::testing::Test::HasFatalFailure()) return;
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(11, "Minutes")) << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().bells(), 0);
  break_off(s);
}

TEST(Program, TypedAccentedLetterShowsAsItself) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "é");
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().row_text(10) == degrees_prompt + "é"; }))
      << s.terminal().row_text(10);
  s.type("€");  // not in code page 437: refused with a beep
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().bells() == 1; }));
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "é");
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(12, "Redo from start")) << s.terminal().screen_text();
  break_off(s);
}

TEST(Program, FortyColumnTerminal) {
  PtySession s(options(25, 40));
  ASSERT_TRUE(s.wait_for_text(4, "CONVERSION")) << s.terminal().screen_text();
  const VirtualTerminal& t = s.terminal();
  EXPECT_EQ(t.row_text(4), title);
  EXPECT_EQ(t.row_text(5), "          de valeurs angulaires á valeur");  // wraps at 40
  EXPECT_EQ(t.row_text(6), "s décimals:");
  answer(s, 11, degrees_prompt, "1");
  break_off(s);
}

TEST(Program, FiftyRowTerminalHasItsKeyLineOnRowFifty) {
  PtySession s(options(50, 80));
  answer(s, 10, degrees_prompt, "\x14");
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cell(50, 73).text == "1"; }))
      << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(25), "");
  break_off(s);
}

TEST(Program, LargerTerminalShowsTheScreenAtItsTopLeft) {
  PtySession s(options(30, 100));
  normal_answers(s);
  ASSERT_TRUE(s.wait_exit().has_value());
  const VirtualTerminal& t = s.terminal();
  EXPECT_EQ(t.row_text(17), "          Degrées...... 45.5");
  EXPECT_EQ(t.cell(1, 80).background, black);
  EXPECT_FALSE(t.cell(1, 80).default_background);
  for (int row : {1, 10, 25})
    EXPECT_TRUE(t.cell(row, 81).default_background) << "beyond the screen, row " << row;
  EXPECT_TRUE(t.cell(26, 1).default_background) << "below the screen";
  EXPECT_EQ(t.cursor().row, 22);
  expect_terminal_handed_back(s);
}

TEST(Program, SmallerTerminalFollowsTheCursor) {
  PtySession s(options(24, 60));
  const std::string long_answer(45, '1');
  answer(s, 10, degrees_prompt, long_answer);
  // The cursor is in screen column 69: the terminal shows columns 10 to 69.
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cursor().column == 60; }))
      << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(10), " Degrées..... " + long_answer);
  s.type("\x1b[H");  // Home: back to column 24, the terminal shows columns 1 to 60 again
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().cursor().column == 24; }));
  EXPECT_EQ(s.terminal().row_text(4), title);
  break_off(s);
}

TEST(Program, EightyByTwentyFourTerminalShowsTheWholeRun) {
  PtySession s(options(24, 80));
  normal_answers(s);
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(s.terminal().row_text(4), title);
  EXPECT_EQ(s.terminal().row_text(17), "          Degrées...... 45.5");
  EXPECT_EQ(s.terminal().cursor().row, 22);
}

TEST(Program, ResizeDuringInputRepaints) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "12");
  ASSERT_TRUE(s.wait_for_text(10, "12"));
  s.resize(30, 100);
  s.terminal().feed("\x1b[H\x1b[2J");  // as a terminal that lost its contents in the resize
  ASSERT_TRUE(s.wait_for_text(4, "CONVERSION")) << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "12");
  EXPECT_EQ(s.terminal().cursor().row, 10);
  EXPECT_EQ(s.terminal().cursor().column, 26);
  s.resize(20, 70);
  s.terminal().feed("\x1b[H\x1b[2J");
  ASSERT_TRUE(s.wait_for_text(10, "12")) << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(4), title);
  s.type("\r");
  answer(s, 11, minutes_prompt, "30\r");
  answer(s, 12, seconds_prompt, "0\r");
  // Row 21 of the screen is below a 20-row terminal: it shows rows 2 to 21.
  ASSERT_TRUE(wait_for_anywhere(s, "press ENTER")) << s.terminal().screen_text();
  EXPECT_EQ(row_with(s.terminal(), "press ENTER"), 20);
  s.type("\r");
  ASSERT_TRUE(s.wait_exit().has_value());
  expect_terminal_handed_back(s);
}

class SignalDuringInput : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringInput, RestoresTheTerminalAndTakesItsUsualEffect) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "12");
  ASSERT_TRUE(s.wait_for_text(10, "12"));
  s.send_signal(GetParam());
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(killed_by(*status), GetParam());
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "12") << "the screen stays";
  expect_terminal_handed_back(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringInput,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// With no descriptor left for the guard's self-pipe, an ending signal still hands the
// terminal back.
TEST(Program, WithoutDescriptorsToSpareASignalStillRestoresTheTerminal) {
#ifdef DEGCALC_SANITIZED
  GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own";
#endif
  SessionOptions o = options();
  o.open_file_limit = 4;  // the standard streams and one more: no room for a pipe
  PtySession s(o);
  answer(s, 10, degrees_prompt, "12");
  ASSERT_TRUE(s.wait_for_text(10, "12"));
  s.send_signal(SIGTERM);
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(killed_by(*status), SIGTERM);
  expect_terminal_handed_back(s);
}

// Standard input shared with a program that made it non-blocking: the answers are waited
// for, not taken for a failing device.
TEST(Program, NonBlockingRedirectedInputIsWaitedFor) {
  ::signal(SIGPIPE, SIG_IGN);  // a program that ended early fails the test, not the test run
  int answers[2], output[2];
  ASSERT_EQ(::pipe(answers), 0);
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::fcntl(answers[0], F_SETFL, ::fcntl(answers[0], F_GETFL) | O_NONBLOCK), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();  // no controlling terminal: the screen lives in memory only
    ::dup2(answers[0], 0);
    ::dup2(output[1], 1);
    for (int fd : {answers[0], answers[1], output[0], output[1]}) ::close(fd);
    char* argv[] = {const_cast<char*>(DEGCALC_BINARY), nullptr};
    char* env[] = {const_cast<char*>("TERM=dumb"), nullptr};
    ::execve(DEGCALC_BINARY, argv, env);
    ::_exit(127);
  }
  ::close(answers[0]);
  ::close(output[1]);
  ::usleep(200 * 1000);  // the program finds nothing to read at first
  const std::string typed = "45\r30\r0\r\r";
  ASSERT_EQ(::write(answers[1], typed.data(), typed.size()), ssize_t(typed.size()));
  ::close(answers[1]);
  const std::string shown = read_to_end(output[0]);
  ::close(output[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(exit_code(status), 0) << shown;
  EXPECT_NE(shown.find("Degr\x82" "es...... 45.5 \r\n"), std::string::npos) << shown;
}

TEST(Program, StoppedAndContinuedRunPutsRawModeBack) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "12");
  ASSERT_TRUE(s.wait_for_text(10, "12"));
  s.send_signal(SIGTSTP);
  // Everything the program hands back is written before it stops; what is still in the
  // pseudo-terminal is read before the terminal is looked at.
  ASSERT_TRUE(s.wait_until([&] { return s.program_stopped(); }));
  s.pump_until_quiet(50, 1000);
  EXPECT_TRUE(same_modes(s.modes_at_start(), s.modes_now()))
      << "the terminal is handed back before the stop";
  EXPECT_TRUE(s.terminal().cursor().visible);
  EXPECT_FALSE(s.terminal().alt_sends_escape()) << "Alt as the user had it, while stopped";
  s.terminal().feed("\r\n[1]+  Stopped    degcalc\r\n");
  s.send_signal(SIGCONT);
  ASSERT_TRUE(s.wait_until([&] { return !same_modes(s.modes_at_start(), s.modes_now()); }));
  // The screen comes back with the repaint, which follows the modes.
  EXPECT_TRUE(s.wait_until([&] {
    return s.terminal().alt_sends_escape() && s.terminal().row_text(4).find("CONVERSION") !=
                                                   std::string::npos;
  })) << "Alt sends ESC again after the stop\n"
      << s.terminal().screen_text();
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "12");
  s.type("3\r");
  answer(s, 11, minutes_prompt, "0\r");
  answer(s, 12, seconds_prompt, "0\r");
  ASSERT_TRUE(s.wait_for_text(17, "123"));
  s.type("\r");
  ASSERT_TRUE(s.wait_exit().has_value());
  expect_terminal_handed_back(s);
}

TEST(Program, RedirectedOutputStillShowsTheAnswersOnTheTerminal) {
  SessionOptions o = options();
  o.stdout_to_file = true;
  PtySession s(o);
  // The prompts go to the file; the screen is cleared and shows the typed answers.
  s.pump(300);
  for (const char* keys : {"45\r", "30\r", "0\r", "\r"}) {
    s.type(keys);
    s.pump(150);
  }
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
  EXPECT_EQ(exit_code(*status), 0);
  const std::string file = s.stdout_file();
  EXPECT_NE(file.find("CONVERSION DE COORDONN\x90" "ES\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Degr\x82" "es...... 45.5 \r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find('\x1b'), std::string::npos) << "no escape sequences in the file";
  EXPECT_EQ(row_with(s.terminal(), "CONVERSION"), 0);
  EXPECT_NE(row_with(s.terminal(), "45"), 0) << s.terminal().screen_text();
  expect_terminal_handed_back(s);
}

struct Flavour {
  const char* name;
  std::vector<std::string> environment;
  int yellow_index;           // the palette entry of the titles' yellow, -1 for 24-bit
  const char* title_row;      // row 4 as the terminal shows it
  const char* cursor_shape;   // the bytes that show the normal cursor
};

void PrintTo(const Flavour& f, std::ostream* out) { *out << f.name; }

class TerminalFlavour : public ::testing::TestWithParam<Flavour> {};

// What TERM, COLORTERM and the locale choose: colour tier, glyphs, cursor shape sequences.
TEST_P(TerminalFlavour, ShowsTheTitleAsTheTerminalCan) {
  const Flavour& f = GetParam();
  SessionOptions o = options();
  o.environment = f.environment;
  PtySession s(o);
  answer(s, 10, std::string(f.title_row).find("CONVERSION DE COORDONNEES") != std::string::npos
                    ? "          Degrees..... "
                    : degrees_prompt,
         "");
  const VirtualTerminal& t = s.terminal();
  EXPECT_EQ(t.row_text(4), f.title_row);
  const CellLook look = t.cell(4, 11);
  EXPECT_EQ(look.foreground_index, f.yellow_index);
  if (f.yellow_index < 0) {
    EXPECT_EQ(look.foreground, yellow);
  }
  EXPECT_NE(s.output().find(f.cursor_shape), std::string::npos);
  break_off(s);
  EXPECT_TRUE(same_modes(s.modes_at_start(), s.modes_now()));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TerminalFlavour,
    ::testing::Values(
        Flavour{"truecolor", {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"},
                -1, "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"cube256", {"TERM=xterm-256color", "LANG=en_US.UTF-8"}, 227,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"ansi16", {"TERM=xterm", "LC_ALL=C.utf8"}, 11,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"ascii", {"TERM=xterm-256color", "COLORTERM=24bit", "LANG=C"}, -1,
                "          CONVERSION DE COORDONNEES", "\x1b[3 q"},
        Flavour{"linux", {"TERM=linux", "LANG=C.UTF-8"}, 11,
                "          CONVERSION DE COORDONNÉES", "\x1b[?2c"},
        // 24-bit colour found beyond COLORTERM: the terminfo entry's RGB or Tc, or a TERM
        // that names a terminal known to show it; only 256 or 16 where nothing says more.
        Flavour{"terminfo_rgb", {"TERM=degcalc-rgb", "TERMINFO=" DEGCALC_TEST_TERMINFO, "LANG=C.UTF-8"}, -1,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"terminfo_tc", {"TERM=degcalc-tc", "TERMINFO=" DEGCALC_TEST_TERMINFO, "LANG=C.UTF-8"}, -1,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"terminfo_256", {"TERM=degcalc-256", "TERMINFO=" DEGCALC_TEST_TERMINFO, "LANG=C.UTF-8"}, 227,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"st", {"TERM=st-256color", "LANG=C.UTF-8"}, -1,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"mlterm", {"TERM=mlterm", "LANG=C.UTF-8"}, -1,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"},
        Flavour{"screen_keeps_256", {"TERM=screen-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}, 227,
                "          CONVERSION DE COORDONNÉES", "\x1b[3 q"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::terminal_test

namespace degcalc::terminal_test {
namespace {

// A terminal that answers the start-up status request the way xterm does gets 24-bit
// colour; the answer is taken out of the input, so the first answer reads as typed.
TEST(Program, StatusAnswerInTheStartUpRoundTripGivesExactColours) {
  SessionOptions o = options();
  o.environment = {"TERM=xterm", "LANG=C.UTF-8"};
  o.answers_status_requests = true;
  PtySession s(o);
  answer(s, 10, degrees_prompt, "45\r");
  answer(s, 11, minutes_prompt, "");
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt + "45");
  EXPECT_EQ(s.terminal().cell(4, 11).foreground_index, -1);
  EXPECT_EQ(s.terminal().cell(4, 11).foreground, yellow);
  EXPECT_EQ(s.terminal().cell(8, 11).foreground, grey);
  break_off(s);
}

// The request goes out with the cursor request, before it, so the cursor report still ends
// the one round trip; never where the terminal could take it for text or pass it on.
TEST(Program, StatusRequestOnlyWithTheCursorRequest) {
  const struct {
    const char* term;
    bool asked;
  } cases[] = {{"TERM=xterm", true},   {"TERM=xterm-256color", true}, {"TERM=linux", false},
               {"TERM=screen", false}, {"TERM=tmux-256color", false}};
  for (const auto& c : cases) {
    SessionOptions o = options();
    o.environment = {c.term, "LANG=C.UTF-8"};
    PtySession s(o);
    ASSERT_TRUE(s.wait_for_text(4, "CONVERSION")) << c.term;
    const std::size_t cursor_request = s.output().find("\x1b[6n");
    const std::size_t status_request = s.output().find("\x1bP$qm\x1b\\");
    ASSERT_NE(cursor_request, std::string::npos) << c.term;
    EXPECT_EQ(status_request != std::string::npos, c.asked) << c.term;
    if (c.asked) {
      EXPECT_LT(status_request, cursor_request) << c.term;
      EXPECT_EQ(s.output().find("\x1b[0m"), s.output().find("\x1b[0m", cursor_request))
          << c.term << ": nothing else before the round trip";
    }
    s.send_signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit().has_value()) << c.term;
  }
}

// Where Alt would set the eighth bit (xterm, mlterm), the run has it send ESC and the key
// from activation on, and every ending hands the mode back.
struct AltEnding {
  const char* name;
  void (*end)(PtySession& s);
};

class AltSendsEscape : public ::testing::TestWithParam<AltEnding> {};

TEST_P(AltSendsEscape, WhileTheRunHasTheTerminal) {
  PtySession s(options());
  answer(s, 10, degrees_prompt, "");
  EXPECT_TRUE(s.terminal().alt_sends_escape());
  s.type("\x1b" "a");  // Alt-A, refused with a beep
  ASSERT_TRUE(s.wait_until([&] { return s.terminal().bells() == 1; }));
  EXPECT_EQ(s.terminal().row_text(10), degrees_prompt.substr(0, degrees_prompt.size() - 1));
  GetParam().end(s);
  EXPECT_FALSE(s.terminal().alt_sends_escape());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AltSendsEscape,
    ::testing::Values(
        AltEnding{"normal", [](PtySession& s) {
                    normal_answers(s, "45", 10);
                    ASSERT_TRUE(s.wait_exit().has_value());
                  }},
        AltEnding{"break", [](PtySession& s) { break_off(s); }},
        AltEnding{"error", [](PtySession& s) { end_at_closing_prompt(s, "3.4E+38\r3.4E+38\r0\r", 1); }},
        AltEnding{"sigterm", [](PtySession& s) {
                    s.send_signal(SIGTERM);
                    ASSERT_TRUE(s.wait_exit().has_value());
                  }},
        AltEnding{"stop_and_continue", [](PtySession& s) {
                    s.send_signal(SIGTSTP);
                    ASSERT_TRUE(s.wait_until([&] { return s.program_stopped(); }));
                    s.pump(100);
                    EXPECT_FALSE(s.terminal().alt_sends_escape()) << "while stopped";
                    s.send_signal(SIGCONT);
                    ASSERT_TRUE(s.wait_until([&] { return s.terminal().alt_sends_escape(); }))
                        << "on again after the stop";
                    break_off(s);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The mode is asked for with the cursor request, before it; a terminal that has it on
// already keeps it and is not told; the terminals that have no such mode, or whose Alt
// belongs to another terminal, and a display that is not reached, are never sent it.
TEST(Program, AltEscapeModeOnlyWhereTheRunSwitchesIt) {
  const struct {
    const char* name;
    std::vector<std::string> environment;
    bool answers = false;
    bool on_at_start = false;
    bool redirected = false;  // both standard streams
    bool switched;
  } cases[] = {
      {"xterm, no answer", {"TERM=xterm", "LANG=C.UTF-8"}, false, false, false, true},
      {"xterm, off", {"TERM=xterm", "LANG=C.UTF-8"}, true, false, false, true},
      {"on already", {"TERM=xterm-256color", "LANG=C.UTF-8"}, true, true, false, false},
      {"dumb", {"TERM=dumb", "LANG=C.UTF-8"}, false, false, false, false},
      {"linux console", {"TERM=linux", "LANG=C.UTF-8"}, false, false, false, false},
      {"GNU screen", {"TERM=screen", "LANG=C.UTF-8"}, false, false, false, false},
      {"tmux", {"TERM=tmux-256color", "LANG=C.UTF-8"}, false, false, false, false},
      {"tmux with xterm's TERM", {"TERM=xterm", "TMUX=/tmp/t,1,0", "LANG=C.UTF-8"}, false,
       false, false, false},
      {"both streams redirected", {"TERM=xterm", "LANG=C.UTF-8"}, false, false, true, false},
  };
  for (const auto& c : cases) {
    SessionOptions o = options();
    o.environment = c.environment;
    o.answers_status_requests = c.answers;
    o.alt_sends_escape_at_start = c.on_at_start;
    if (c.redirected) {
      o.stdin_file = "/dev/null";
      o.stdout_to_file = true;
    }
    PtySession s(o);
    if (c.redirected) {
      ASSERT_TRUE(s.wait_exit().has_value()) << c.name;
    } else {
      ASSERT_TRUE(s.wait_for_text(10, "Degr")) << c.name << "\n" << s.terminal().screen_text();
      s.pump_until_quiet(100, 1000);
      EXPECT_EQ(s.terminal().alt_sends_escape(), c.switched || c.on_at_start) << c.name;
      s.send_signal(SIGTERM);
      ASSERT_TRUE(s.wait_exit().has_value()) << c.name;
      EXPECT_EQ(s.terminal().alt_sends_escape(), c.on_at_start) << c.name;
    }
    const std::string& out = s.output();
    const std::size_t request = out.find("\x1b[?1036$p");
    const std::size_t cursor_request = out.find("\x1b[6n");
    EXPECT_EQ(request != std::string::npos, c.switched || c.on_at_start) << c.name << ": asked";
    if (request != std::string::npos) {
      EXPECT_LT(request, cursor_request) << c.name;
    }
    EXPECT_EQ(out.find("\x1b[?1036h") != std::string::npos, c.switched) << c.name;
    EXPECT_EQ(out.find("\x1b[?1036l") != std::string::npos, c.switched) << c.name;
  }
}

// The parameters of every SGR sequence (CSI ... m) in `bytes`; an empty one is 0.
std::vector<int> sgr_parameters(const std::string& bytes) {
  std::vector<int> parameters;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;:", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::string text = bytes.substr(at + 2, end - at - 2) + ";";
    for (std::size_t from = 0, to; (to = text.find_first_of(";:", from)) != std::string::npos; from = to + 1)
      parameters.push_back(to == from ? 0 : std::stoi(text.substr(from, to - from)));
  }
  return parameters;
}

// NO_COLOR: no colour at all; the bright colours are bold, the others normal.
TEST(Program, NoColorShowsIntensityAsBoldAndNoColour) {
  SessionOptions o = options();
  o.environment = {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8", "NO_COLOR=1"};
  PtySession s(o);
  answer(s, 10, degrees_prompt, "");
  const VirtualTerminal& t = s.terminal();
  EXPECT_EQ(t.row_text(4), title);
  for (int row : {4, 8, 10}) {
    const CellLook look = t.cell(row, 11);
    EXPECT_TRUE(look.default_foreground) << "row " << row;
    EXPECT_TRUE(look.default_background) << "row " << row;
    EXPECT_TRUE(t.cell(row, 40).default_background) << "row " << row;
    EXPECT_EQ(look.bold, row != 8) << "row " << row << ": yellow is bright, grey is not";
  }
  break_off(s);
  const std::set<int> renditions = {0, 1, 5, 7, 22, 25, 27, 39, 49};  // no colour among them
  for (const int parameter : sgr_parameters(s.output()))
    EXPECT_TRUE(renditions.contains(parameter)) << "SGR " << parameter;
}

TEST(Program, EmptyNoColorKeepsTheColours) {
  SessionOptions o = options();
  o.environment = {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8", "NO_COLOR="};
  PtySession s(o);
  answer(s, 10, degrees_prompt, "");
  EXPECT_EQ(s.terminal().cell(4, 11).foreground, yellow);
  break_off(s);
}

// A terminal that declared it has no cursor addressing gets plain lines, and types through
// its own line discipline: the terminal's echo shows each answer once.
class DumbTerminal : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DumbTerminal, PlainLinesAndNoEscapeSequence) {
  SessionOptions o = options();
  o.environment = GetParam();
  PtySession s(o);
  const VirtualTerminal& t = s.terminal();
  ASSERT_TRUE(s.wait_for_text(10, "Degr")) << t.screen_text();
  s.pump_until_quiet(100, 1000);
  s.type("abc\r");  // refused: a row passed over, "Redo from start", the prompt again
  ASSERT_TRUE(s.wait_for_text(13, "Degr")) << t.screen_text();
  s.pump_until_quiet(100, 1000);
  // Ctrl-D (end of file in line mode) alone, then after a part of a line: the part is read
  // without a newline, and the rest of the line follows it on the same row.
  for (const char* keys : {"\x04", "4\x04", "5\r", "30\r", "0\r"}) {
    s.type(keys);
    s.pump_until_quiet(100, 1000);
  }
  ASSERT_TRUE(wait_for_anywhere(s, "press ENTER")) << t.screen_text();
  s.pump_until_quiet(100, 1000);
  s.type("\r");
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << t.screen_text();
  EXPECT_EQ(exit_code(*status), 0);
  EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << "an escape sequence";
  // Each line as the terminal printed it, the typed answers shown once, by its own echo.
  const std::pair<int, std::string> lines[] = {
      {4, title},
      {5, subtitle},
      {8, "          Valeurs angulaires:"},
      {10, degrees_prompt + "abc"},
      {11, ""},
      {12, "Redo from start"},
      {13, degrees_prompt + "45"},
      {14, minutes_prompt + "30"},
      {15, seconds_prompt + "0"},
      {18, "          Valeur decimal:"},
      {20, "          Degrées...... 45.5"},
      {24, finish_prompt},
  };
  for (const auto& [row, text] : lines) EXPECT_EQ(t.row_text(row), text) << "row " << row;
  EXPECT_EQ(t.cursor().row, 25);
  EXPECT_EQ(t.cursor().column, 1);
  EXPECT_TRUE(same_modes(s.modes_at_start(), s.modes_now()));
}

// In line mode Ctrl-C is the terminal's interrupt: it is still the break key, while a SIGINT
// sent by another process still ends the run as the signal does.
TEST(Program, DumbTerminalCtrlCIsTheBreakKey) {
  SessionOptions o = options();
  o.environment = {"TERM=dumb", "LANG=C.UTF-8"};
  PtySession s(o);
  ASSERT_TRUE(s.wait_for_text(10, "Degr")) << s.terminal().screen_text();
  s.pump_until_quiet(100, 1000);
  s.type("12\x03");
  ASSERT_TRUE(s.wait_for_text(11, closing_prompt)) << s.terminal().screen_text();
  EXPECT_NE(s.terminal().row_text(10).find("*Break*"), std::string::npos) << s.terminal().row_text(10);
  s.pump(300);
  s.type("\r");
  const auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << s.terminal().screen_text();
  EXPECT_TRUE(WIFEXITED(*status)) << "the break's ending, not the signal's";
  EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << "an escape sequence";

  PtySession killed(o);
  ASSERT_TRUE(killed.wait_for_text(10, "Degr")) << killed.terminal().screen_text();
  killed.send_signal(SIGINT);
  const auto killed_status = killed.wait_exit();
  ASSERT_TRUE(killed_status.has_value());
  EXPECT_EQ(killed_by(*killed_status), SIGINT);
  EXPECT_TRUE(same_modes(killed.modes_at_start(), killed.modes_now()));
}

INSTANTIATE_TEST_SUITE_P(Terms, DumbTerminal,
                         ::testing::Values(std::vector<std::string>{"TERM=dumb", "LANG=C.UTF-8"},
                                           std::vector<std::string>{"LANG=C.UTF-8"}),
                         [](const auto& info) { return info.index == 0 ? "dumb" : "unset"; });

// A terminal one row shorter than the screen shows the key line on its last row while it
// is on, and the text window's rows above it.
TEST(Program, OneRowShortShowsTheKeyLineOnTheLastRow) {
  for (const int columns : {80, 40}) {
    PtySession s(options(24, columns));
    const int row = columns == 80 ? 10 : 11;
    answer(s, row, degrees_prompt, "4\x14");
    const int last_key = columns / 8;
    ASSERT_TRUE(s.wait_until([&] { return s.terminal().cell(24, 8 * last_key - 7).text != " "; }))
        << s.terminal().screen_text();
    const VirtualTerminal& t = s.terminal();
    EXPECT_EQ(t.cell(24, 1).text, "1") << columns;
    EXPECT_EQ(t.cell(24, 9).text, "2") << columns;
    EXPECT_EQ(t.row_text(4), title) << columns;
    EXPECT_EQ(t.row_text(row), degrees_prompt + "4") << columns;
    EXPECT_EQ(t.cursor().row, row) << columns;
    s.type("\x14");
    ASSERT_TRUE(s.wait_until([&] { return s.terminal().row_text(24).empty(); })) << columns;
    EXPECT_EQ(t.row_text(4), title) << columns;
    break_off(s);
  }
}

}  // namespace
}  // namespace degcalc::terminal_test
