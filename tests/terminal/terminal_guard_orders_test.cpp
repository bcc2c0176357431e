// The terminal guard under every order of stop, continue, resize, end and keys that the line
// discipline turns into signals, each landing at a random point of the guard's work (the
// guard worker works it as the console does, in a pseudo-terminal read by libvterm).
// Stopped, the terminal is as found with autowrap on; continued, the run goes on (never left
// stopped by a continue that came during the stop's own work) in raw mode with autowrap off;
// a Ctrl-\, Ctrl-C or Ctrl-Z typed at any moment, around a stop or after the terminal is
// handed back at the end, never ends or stops it; ended, the terminal is as found.
// The default run makes a few dozen orders; the `long` build of this test thousands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "pty_session.hpp"

namespace degcalc::terminal_test {
namespace {

#ifndef DEGCALC_ORDER_RUNS
#define DEGCALC_ORDER_RUNS 40
#endif

enum class Step { stop, go_on, stop_then_go_on, resize, quit_key, interrupt_key, suspend_key };
constexpr Step steps[] = {Step::stop, Step::go_on, Step::stop_then_go_on, Step::stop_then_go_on,
                          Step::resize, Step::quit_key, Step::interrupt_key, Step::suspend_key};

const char* name(Step s) {
  static const char* const names[] = {"stop", "continue", "stop+continue", "resize", "Ctrl-\\", "Ctrl-C", "Ctrl-Z"};
  return names[static_cast<int>(s)];
}

void busy_wait(std::chrono::microseconds how_long) {
  const auto until = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < until) {
  }
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

bool raw(const termios& t) { return (t.c_lflag & (ICANON | ISIG | ECHO)) == 0; }

class Order {
 public:
  explicit Order(std::mt19937& random) : random_(random) {
    SessionOptions options;
    options.program = DEGCALC_GUARD_WORKER;
    options.environment = {"PATH=/usr/bin:/bin"};
    session_.emplace(options);
  }
  PtySession& session() { return *session_; }
  std::string trace;

  void take(Step step) {
    trace += std::string(" ") + name(step);
    std::uniform_int_distribution<int> gap(0, 300);
    switch (step) {
      case Step::stop:
        session().send_signal(SIGTSTP);
        stopped_ = true;
        break;
      case Step::go_on: go_on(); break;
      case Step::stop_then_go_on:  // the continue lands while the stop is being prepared
        session().send_signal(SIGTSTP);
        busy_wait(std::chrono::microseconds(gap(random_) / 4));
        go_on();
        break;
      case Step::resize: session().resize(24 + gap(random_) % 3, 80); break;
      case Step::quit_key: type("\x1c"); break;
      case Step::interrupt_key: type("\x03"); break;
      case Step::suspend_key: type("\x1a"); break;
    }
    busy_wait(std::chrono::microseconds(gap(random_)));
  }

  // Stopped, the terminal is handed back: its modes as found, autowrap on.
  ::testing::AssertionResult check_stopped() {
    if (!session().wait_until([&] { return session().program_stopped() || session().wait_exit(0).has_value(); }, 2000))
      return ::testing::AssertionFailure() << "a stop that did not stop:" << trace;
    if (session().wait_exit(0)) return ::testing::AssertionFailure() << "ended by a stop:" << trace;
    session().pump_until_quiet(5, 200);
    if (!same_modes(session().modes_now(), session().modes_at_start()))
      return ::testing::AssertionFailure() << "stopped in modes it did not find:" << trace;
    if (!session().terminal().autowrap_on()) return ::testing::AssertionFailure() << "stopped with autowrap off:" << trace << written();
    return ::testing::AssertionSuccess();
  }

  // After the last continue the work goes on: not stopped, raw mode, autowrap off. A
  // continue sent in the instant the stop's own raise is in the system is lost, as for any
  // program that stops itself (longer only when the loaded machine preempts it there): the
  // run then waits for the next one, which is sent and counted.
  ::testing::AssertionResult check_going_on(int& continues_lost) {
    go_on();
    if (!session().wait_until([&] { return !session().program_stopped(); }, 2000)) {
      ++continues_lost;
      go_on();
    }
    if (!session().wait_until([&] { return !session().program_stopped(); }, 2000))
      return ::testing::AssertionFailure() << "left stopped after two SIGCONTs:" << trace;
    if (auto status = session().wait_exit(0)) return ::testing::AssertionFailure() << "ended (" << describe(*status) << "):" << trace;
    session().pump_until_quiet(10, 500);
    if (!raw(session().modes_now())) return ::testing::AssertionFailure() << "line mode while it reads keys:" << trace << written();
    if (session().terminal().autowrap_on())
      return ::testing::AssertionFailure() << "autowrap on while it has the terminal:" << trace << written();
    return ::testing::AssertionSuccess();
  }

 private:
  std::string written() { return "\n  written: " + ::testing::PrintToString(session().output()); }

  // A key reaches the line discipline a moment after it is typed; a user's keys and the
  // signals of other programs are not that close, so the key is let in before the next step.
  // (A key whose signal came in the instant a stop's process goes on would stop it again, as
  // the terminal's suspend key does.) What the program wrote is read first: the discipline
  // throws away what the terminal has not read yet when a key turns into a signal.
  void type(const char* key) {
    session().pump(0);
    session().type(key);
    session().pump(key_lands_milliseconds);
  }
  static constexpr int key_lands_milliseconds = 3;

  void go_on() {
    session().send_signal(SIGCONT);
    stopped_ = false;
  }

  std::mt19937& random_;
  std::optional<PtySession> session_;
  bool stopped_ = false;
};

TEST(TerminalGuardOrders, EveryOrderKeepsTheTerminalRight) {
  std::mt19937 random(7331);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(steps) - 1);
  std::uniform_int_distribution<int> length(2, 7), ending(0, 2);
  int continues_lost = 0;
  for (int run = 0; run < DEGCALC_ORDER_RUNS; ++run) {
    Order order(random);
    ASSERT_TRUE(order.session().wait_for_text("ready", 5000)) << "run " << run;
    for (int n = length(random); n > 0; --n) {
      const Step step = steps[pick(random)];
      order.take(step);
      if (step == Step::stop && run % 4 == 0) {
        ASSERT_TRUE(order.check_stopped()) << "run " << run;
      }
    }
    ASSERT_TRUE(order.check_going_on(continues_lost)) << "run " << run;
    const int how = ending(random);
    if (how == 0) {
      order.session().send_signal(SIGTERM);
    } else {
      // The run ends by itself; the keys typed after the hand-back reach the line discipline.
      order.session().type("q");
      ASSERT_TRUE(order.session().wait_for_text("handed back", 5000)) << "run " << run << order.trace;
      order.session().type(how == 1 ? "\x1c" : "\x03\x1a");
    }
    const std::optional<int> status = order.session().wait_exit(5000);
    ASSERT_TRUE(status) << "run " << run << ": still running at the end:" << order.trace;
    if (how == 0) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "run " << run << ": " << describe(*status) << order.trace;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "run " << run << ": " << describe(*status) << order.trace;
    }
    EXPECT_TRUE(same_modes(order.session().modes_now(), order.session().modes_at_start())) << "run " << run << order.trace;
    EXPECT_TRUE(order.session().terminal().autowrap_on()) << "run " << run << ": autowrap left off:" << order.trace;
  }
  // A continue that came while the stop was being prepared was lost for good before; now only
  // the instant of the raise remains.
  EXPECT_LE(continues_lost, std::max(1, DEGCALC_ORDER_RUNS / 200)) << "continues lost";
  std::printf("%d orders, %d continues lost\n", DEGCALC_ORDER_RUNS, continues_lost);
}

}  // namespace
}  // namespace degcalc::terminal_test
