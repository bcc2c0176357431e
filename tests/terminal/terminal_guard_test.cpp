// The terminal guard when the system refuses it something: no self-pipe, a self-pipe that
// cannot be made non-blocking, a terminal that refuses raw mode. The guard is process-wide,
// so each case runs in a child process of its own, on a pseudo-terminal of its own.
#include "platform/posix/terminal_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "pty_child.hpp"

namespace degcalc::platform::posix {
namespace {

int no_descriptors_left(int*) {
  errno = EMFILE;
  return -1;
}

// "Succeeds" with two descriptors that are not open, so that setting them up fails.
int unusable_pipe(int fds[2]) {
  fds[0] = 900;
  fds[1] = 901;
  return 0;
}

int raw_mode_requests = 0;
int refuse_settings(int, int, const termios*) {
  ++raw_mode_requests;
  errno = EIO;
  return -1;
}

using terminal_test::in_child;

bool echoes(int terminal) {
  termios now{};
  return ::tcgetattr(terminal, &now) == 0 && (now.c_lflag & ECHO) && (now.c_lflag & ICANON);
}

// Without a self-pipe the handlers are there all the same: SIGTERM restores the terminal and
// then ends the process as usual.
TEST(TerminalGuard, EndingSignalRestoresTheTerminalWithoutASelfPipe) {
  in_child(
      [](int, int terminal) -> std::string {
        use_guard_calls({no_descriptors_left, ::tcgetattr, ::tcsetattr});
        install_terminal_guard();
        if (terminal_wake_fd() != -1) return "a wake descriptor without a pipe";
        if (!enter_raw_mode(terminal)) return "raw mode refused";
        if (echoes(terminal)) return "raw mode did not take";
        ::raise(SIGTERM);
        return "SIGTERM did not end the process";
      },
      [](int terminal, int status) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_TRUE(echoes(terminal)) << "the terminal was left in raw mode";
      });
}

TEST(TerminalGuard, FatalSignalHandlersAreInstalledWithoutASelfPipe) {
  in_child([](int, int) -> std::string {
    use_guard_calls({no_descriptors_left, ::tcgetattr, ::tcsetattr});
    install_terminal_guard();
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGABRT, SIGTSTP}) {
      struct sigaction now {};
      ::sigaction(signal_number, nullptr, &now);
      if (now.sa_handler == SIG_DFL) return std::string("no handler for ") + sigabbrev_np(signal_number);
    }
    return "";
  });
}

// Draining a blocking pipe would wait for ever: a pipe that cannot be set up is given up.
TEST(TerminalGuard, APipeThatCannotBeSetUpIsNotUsed) {
  in_child([](int, int) -> std::string {
    use_guard_calls({unusable_pipe, ::tcgetattr, ::tcsetattr});
    install_terminal_guard();
    if (terminal_wake_fd() != -1) return "uses wake descriptor " + std::to_string(terminal_wake_fd());
    return "";
  });
}

// A refusal is reported, nothing claims raw mode that the terminal does not have, and the next
// attempt tries again.
TEST(TerminalGuard, RefusedRawModeIsReportedAndTriedAgain) {
  in_child([](int, int terminal) -> std::string {
    use_guard_calls({::pipe, ::tcgetattr, refuse_settings});
    install_terminal_guard();
    if (enter_raw_mode(terminal)) return "a refused raw mode reported as entered";
    restore_terminal();
    if (raw_mode_requests != 1) return "the restore put back settings never changed";
    use_guard_calls(system_guard_calls);
    if (!enter_raw_mode(terminal)) return "raw mode not entered on the second attempt";
    if (echoes(terminal)) return "raw mode not in effect";
    restore_terminal();
    if (!echoes(terminal)) return "the restore did not hand the terminal back";
    return "";
  });
}

}  // namespace
}  // namespace degcalc::platform::posix

namespace degcalc::platform::posix {
namespace {

// The terminal's restore sends the process a SIGCONT, as one that lands while the stop handler
// hands the terminal back: that continue is for this stop, which must then not happen (a stop
// after it would last for good).
int restore_then_continue(int fd, int when, const termios* settings) {
  const int result = ::tcsetattr(fd, when, settings);
  if (settings->c_lflag & ICANON) ::kill(::getpid(), SIGCONT);
  return result;
}

TEST(TerminalGuard, ContinueDuringTheStopsRestoreCancelsTheStop) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setpgid(0, 0);  // a process group of its own whose parent is in the session: it can stop
    use_guard_calls({::pipe, ::tcgetattr, restore_then_continue});
    install_terminal_guard();
    if (!enter_raw_mode(terminal)) ::_exit(3);
    ::kill(::getpid(), SIGTSTP);
    ::_exit(echoes(terminal) ? 4 : 0);  // raw mode back after the continue
  }
  int status = 0;
  bool ended = false, stopped = false;
  for (int wait = 0; wait < 2000 && !ended && !stopped; ++wait) {
    const pid_t got = ::waitpid(child, &status, WUNTRACED | WNOHANG);
    ended = got == child && !WIFSTOPPED(status);
    stopped = got == child && WIFSTOPPED(status);
    if (got == 0) ::usleep(1000);
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::kill(child, SIGCONT);
    ::waitpid(child, &status, 0);
  }
  EXPECT_FALSE(stopped) << "stopped after its continue had come";
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ::close(master);
  ::close(terminal);
}

}  // namespace
}  // namespace degcalc::platform::posix
