// The terminal guard under ending signals that land at any moment: a child on a real
// pseudo-terminal goes in and out of raw mode as fast as it can while the test sends it an
// ending signal at a random moment. Whenever the signal lands, the terminal must be handed
// back as it was found, and the signal must have its usual effect.
#include "platform/posix/terminal_guard.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "pty_session.hpp"

namespace degcalc::platform::posix {
namespace {

[[noreturn]] void switch_modes_for_ever(int terminal) {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  install_terminal_guard();
  for (;;) {
    enter_raw_mode(terminal);
    restore_terminal();
  }
}

TEST(TerminalGuard, EndingSignalAtAnyMomentHandsTheTerminalBack) {
  constexpr int signals[] = {SIGQUIT, SIGTERM, SIGINT, SIGHUP};
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> delay_us(200, 3000);
  std::uniform_int_distribution<std::size_t> which(0, std::size(signals) - 1);
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(terminal, &found), 0);
  int left_raw = 0;
  constexpr int runs = 200;
  for (int run = 0; run < runs; ++run) {
    const int signal_number = signals[which(random)];
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) switch_modes_for_ever(terminal);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "run " << run;
    termios now{};
    ASSERT_EQ(::tcgetattr(terminal, &now), 0);
    if (!terminal_test::same_modes(now, found)) {
      ++left_raw;
      ::tcsetattr(terminal, TCSANOW, &found);
    }
  }
  EXPECT_EQ(left_raw, 0) << "of " << runs << " runs, left the terminal raw";
  ::close(master);
  ::close(terminal);
}

}  // namespace
}  // namespace degcalc::platform::posix
