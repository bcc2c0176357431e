// The real program in a pseudo-terminal when the terminal goes away or a signal ends it from
// outside: it must end promptly, and the terminal's modes must be as they were before it ran.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "pty_session.hpp"

namespace degcalc::faults {
namespace {

using terminal_test::PtySession;
using terminal_test::SessionOptions;

constexpr const char* degrees_prompt = "Degr";  // the rest of the prompt is not ASCII

SessionOptions session_options() {
  SessionOptions options;
  options.program = DEGCALC_BINARY;
  options.environment = {"PATH=/usr/bin:/bin", "TERM=xterm-256color"};
  return options;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// The master side closes while the program waits for the degrees: it must end, quietly,
// either through the hang-up signal's usual effect or with status 0.
TEST(TerminalFaults, HangUpEndsTheRun) {
  PtySession session(session_options());
  ASSERT_TRUE(session.wait_for_text(degrees_prompt, 10000)) << session.terminal().screen_text();
  session.type("12");
  session.pump_until_quiet(50, 1000);
  session.hang_up();
  const std::optional<int> status = session.wait_exit(10000);
  ASSERT_TRUE(status) << "still running 10 s after the hang-up";
  const bool quiet_end = (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) ||
                         (WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(quiet_end) << describe(*status);
}

// A hang-up while the program is still starting (before it has asked anything).
TEST(TerminalFaults, HangUpAtStartEndsTheRun) {
  PtySession session(session_options());
  session.hang_up();
  const std::optional<int> status = session.wait_exit(10000);
  ASSERT_TRUE(status) << "still running 10 s after the hang-up";
  EXPECT_FALSE(WIFSIGNALED(*status) && WTERMSIG(*status) != SIGHUP) << describe(*status);
}

// Descriptor 0 not open while a terminal is there: standard input is not the console, so the
// first input ends the run with "Input past end of file" and no closing prompt. (A terminal
// opened later must not take descriptor 0 and pass for standard input.)
// A closed standard input is a failing device, whatever standard output is.
TEST(TerminalFaults, ClosedStandardInputOnATerminalEndsWithDeviceIoError) {
  SessionOptions options = session_options();
  options.stdin_closed = true;
  PtySession session(options);
  const std::optional<int> status = session.wait_exit(10000);
  ASSERT_TRUE(status) << "still running after 10 s:\n" << session.terminal().screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
  EXPECT_NE(session.terminal().screen_text().find("Device I/O error in module DEGCALC1"), std::string::npos)
      << session.terminal().screen_text();
  EXPECT_EQ(session.terminal().screen_text().find("Hit any key"), std::string::npos) << session.terminal().screen_text();
}

TEST(TerminalFaults, ClosedStandardInputWithOutputRedirectedEndsAtOnce) {
  SessionOptions options = session_options();
  options.stdin_closed = true;
  options.stdout_null = true;
  PtySession session(options);
  const std::optional<int> status = session.wait_exit(10000);
  ASSERT_TRUE(status) << "still running after 10 s:\n" << session.terminal().screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
}

// A lone NUL (Ctrl-@) typed just before a stop: the stop hands the terminal back in line
// mode, where the pending NUL ends a line of no bytes, so a read can give 0 bytes while the
// terminal is still there. That is no hang-up: the run goes on after SIGCONT.
TEST(TerminalFaults, NulBeforeAStopIsNoHangUp) {
  PtySession session(session_options());
  ASSERT_TRUE(session.wait_for_text(degrees_prompt, 10000)) << session.terminal().screen_text();
  session.pump_until_quiet(50, 1000);
  for (int attempt = 0; attempt < 30; ++attempt) {
    session.type(std::string(1, '\0'));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until([&] { return session.program_stopped(); }, 5000))
        << "attempt " << attempt << ": not stopped";
    session.send_signal(SIGCONT);
    const bool raw_again = session.wait_until(
        [&] { return !terminal_test::same_modes(session.modes_at_start(), session.modes_now()); }, 2000);
    if (const std::optional<int> status = session.wait_exit(0))
      FAIL() << "attempt " << attempt << ": ended with " << describe(*status);
    ASSERT_TRUE(raw_again) << "attempt " << attempt << ": raw mode not back";
    session.pump_until_quiet(20, 1000);
  }
  session.type("\x03");  // Ctrl-C, then any key at the closing prompt
  ASSERT_TRUE(session.wait_for_text("Hit any key", 5000)) << session.terminal().screen_text();
  session.pump(300);
  session.type("x");
  const std::optional<int> status = session.wait_exit(10000);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status)) << "the break's ending, not a signal: " << describe(*status);
}

// One interactive run on the terminal under an address-space limit: the answers typed when
// it asks, Enter at its closing prompt. How it ended (nothing when it hung), what the screen
// shows, and whether the terminal is as found.
struct LimitedSession {
  std::optional<int> status;
  std::string screen;
  bool modes_kept = false;
  bool whole = false;  // asked, answered and finished with status 0
};

LimitedSession run_under_limit(std::size_t limit) {
  SessionOptions options = session_options();
  options.address_space = limit;
  PtySession session(options);
  LimitedSession run;
  const auto shown_or_ended = [&](std::string_view text) {
    return session.wait_until(
        [&] { return session.terminal().screen_text().find(text) != std::string::npos || session.wait_exit(0); },
        10000);
  };
  bool asked = shown_or_ended(degrees_prompt) && !session.wait_exit(0);
  if (asked) session.type("45\r30\r0\r");
  const bool closing = asked && shown_or_ended("ENTER") && !session.wait_exit(0);
  if (closing) session.type("\r");
  run.status = session.wait_exit(10000);
  run.screen = session.terminal().screen_text();
  run.modes_kept = terminal_test::same_modes(session.modes_now(), session.modes_at_start()) &&
                   ::fcntl(session.slave(), F_GETFL) == session.flags_at_start();
  run.whole = closing && run.status && WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0;
  return run;
}

// The smallest limit, to 4 KB, under which a whole run fits on the terminal, found by halving
// (the figure depends on how the program is linked and on the build).
std::size_t smallest_whole_limit() {
  constexpr std::size_t precision = 4096;
  std::size_t too_small = 256 * 1024, enough = std::size_t(64) << 20;
  if (!run_under_limit(enough).whole) return 0;
  while (enough - too_small > precision) {
    const std::size_t middle = (too_small + enough) / 2;
    (run_under_limit(middle).whole ? enough : too_small) = middle;
  }
  return enough;
}

// Address-space limits from where the program cannot start to where a whole run fits, on the
// terminal: memory that runs out while the terminal is being taken over ends with the "Out of
// memory" report and status 1, never by std::terminate and SIGABRT, and after every run the
// terminal's modes and blocking mode are as they were before it.
TEST(TerminalFaults, TightAddressSpaceLeavesTheTerminalAsFound) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space";
#endif
  const std::size_t whole = smallest_whole_limit();
  ASSERT_NE(whole, 0u) << "no whole run under 64 MB";
  constexpr std::size_t below = 384 * 1024, step = 8192;
  int reported = 0;
  for (std::size_t limit = whole - below; limit < whole; limit += step) {
    const LimitedSession run = run_under_limit(limit);
    const std::string where = std::to_string(limit) + ": ";
    ASSERT_TRUE(run.status) << where << "still running\n" << run.screen;
    EXPECT_TRUE(run.modes_kept) << where << "the terminal is not as found; " << describe(*run.status);
    ASSERT_FALSE(WIFSIGNALED(*run.status) && WTERMSIG(*run.status) == SIGABRT) << where << run.screen;
    if (WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 1) {
      EXPECT_NE(run.screen.find("Out of memory in module DEGCALC1 at address 0B2F:"), std::string::npos)
          << where << run.screen;
      ++reported;
    }
  }
  EXPECT_GT(reported, 0) << "no limit met the program short of memory";
}

// Keys a user might type at any moment; Ctrl-C and the closing Enter included, so that some
// runs are already in their closing prompt or ending when the signal comes.
std::string random_keys(std::mt19937& random) {
  static const char* const keys[] = {"1", "2", "5", ".", "-", "E", "a", " ", "\r", "\x7f", "\x1b[D", "\x1b[C",
                                     "\x1b[2~", "\x1b[3~", "\x14", "\x1b", "\x1b[1;5D", "\x03", "\t"};
  std::uniform_int_distribution<int> count(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(keys) - 1);
  std::string typed;
  for (int n = count(random); n > 0; --n) typed += keys[pick(random)];
  return typed;
}

// The ending signals, each sent at random moments: at start-up, while a line is edited,
// while the screen is drawn. After each, the terminal's modes and the descriptor's blocking
// mode are as they were before the program started, and the signal had its usual effect.
TEST(TerminalFaults, EndingSignalsLeaveTheTerminalAsFound) {
  constexpr int ending_signals[] = {SIGTERM, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  std::mt19937 random(1987);
  std::uniform_int_distribution<int> early(0, 15), later(15, 400);
  std::uniform_int_distribution<std::size_t> which(0, std::size(ending_signals) - 1);
  constexpr int runs = 40;
  for (int run = 0; run < runs; ++run) {
    const int signal_number = ending_signals[which(random)];
    const int delay_ms = run % 4 == 0 ? early(random) : later(random);
    PtySession session(session_options());
    session.pump(delay_ms / 2);
    const std::string keys = random_keys(random);
    session.type(keys);
    session.pump(delay_ms - delay_ms / 2);
    session.send_signal(signal_number);
    const std::optional<int> status = session.wait_exit(10000);
    ASSERT_TRUE(status) << "run " << run << ": still running 10 s after " << strsignal(signal_number);
    // A Ctrl-C typed before raw mode is on reaches the program as SIGINT from the terminal.
    const bool typed_interrupt = keys.find('\x03') != std::string::npos && WIFSIGNALED(*status) &&
                                 WTERMSIG(*status) == SIGINT;
    const bool usual_effect = (WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) || typed_interrupt;
    // Or the run ended first: normally, by a break, or by an error.
    const bool ended_before = WIFEXITED(*status) && (WEXITSTATUS(*status) == 0 || WEXITSTATUS(*status) == 1 ||
                                                     WEXITSTATUS(*status) == 130);
    EXPECT_TRUE(usual_effect || ended_before)
        << "run " << run << " (" << strsignal(signal_number) << " after " << delay_ms << " ms): " << describe(*status);
    termios now{};
    ASSERT_EQ(::tcgetattr(session.slave(), &now), 0);
    EXPECT_TRUE(terminal_test::same_modes(now, session.modes_at_start()))
        << "run " << run << " (" << strsignal(signal_number) << " after " << delay_ms << " ms)\n  before: "
        << terminal_test::describe_modes(session.modes_at_start()) << "\n  after:  " << terminal_test::describe_modes(now);
    EXPECT_EQ(::fcntl(session.slave(), F_GETFL), session.flags_at_start()) << "run " << run << ": blocking mode";
  }
}

// Stops and continues at random moments, then an ending signal at a random moment: stopped,
// the terminal is in the modes it was found in; continued and waiting for a key, it is raw
// again; ended, it is as found.
TEST(TerminalFaults, StopsAndEndingsAtRandomMomentsKeepTheModesRight) {
  constexpr int ending_signals[] = {SIGQUIT, SIGTERM, SIGHUP, SIGINT};
  std::mt19937 random(4000);
  std::uniform_int_distribution<int> delay(0, 60), stops(1, 3);
  std::uniform_int_distribution<std::size_t> which(0, std::size(ending_signals) - 1);
  constexpr int runs = 24;
  for (int run = 0; run < runs; ++run) {
    PtySession session(session_options());
    session.pump(delay(random));
    session.type(random_keys(random));
    for (int stop = stops(random); stop > 0 && !session.wait_exit(0); --stop) {
      session.pump(delay(random));
      session.send_signal(SIGTSTP);
      if (!session.wait_until([&] { return session.program_stopped() || session.wait_exit(0).has_value(); }, 5000))
        FAIL() << "run " << run << ": neither stopped nor ended";
      if (session.wait_exit(0)) break;
      EXPECT_TRUE(terminal_test::same_modes(session.modes_now(), session.modes_at_start()))
          << "run " << run << ": stopped in modes it did not find";
      session.send_signal(SIGCONT);
      session.pump_until_quiet(60, 2000);
      if (session.wait_exit(0)) break;
      EXPECT_EQ(session.modes_now().c_lflag & ICANON, 0u) << "run " << run << ": line mode at a prompt, stopped " << session.program_stopped() << "\n" << session.terminal().screen_text();
    }
    const int signal_number = ending_signals[which(random)];
    session.pump(delay(random));
    session.send_signal(signal_number);
    const std::optional<int> status = session.wait_exit(10000);
    ASSERT_TRUE(status) << "run " << run << ": still running after " << strsignal(signal_number);
    EXPECT_TRUE(terminal_test::same_modes(session.modes_now(), session.modes_at_start()))
        << "run " << run << " (" << strsignal(signal_number) << "): " << describe(*status);
  }
}

}  // namespace
}  // namespace degcalc::faults
