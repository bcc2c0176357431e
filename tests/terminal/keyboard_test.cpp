// The keyboard on a real pseudo-terminal when a byte that poll announced is gone before the
// read (flushed while the run was stopped between the two): the wait must go on, not hang in
// a read until the next key. And the wait for ever, a blocking read, when a resize or a
// continue comes before or during it: the wait must refresh at once, not when a key comes.
// Process-wide signals and limits: each case runs in a child of its own, which an alarm ends
// should the keyboard hang.
#include "platform/posix/keyboard.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/terminal_guard.hpp"
#include "pty_child.hpp"

namespace degcalc::platform::posix {
namespace {

// A console whose refresh is where the stop took the typed-ahead bytes away.
class FlushingHost final : public KeyboardHost {
 public:
  explicit FlushingHost(int terminal) : terminal_(terminal) {}
  void refresh() override {
    take_terminal_events();  // as the console does: the wake is seen
    ::tcflush(terminal_, TCIFLUSH);
    ++refreshes;
  }
  [[noreturn]] void hang_up() override { ::_exit(3); }
  int refreshes = 0;

 private:
  int terminal_;
};

// The child's terminal in raw mode, and the guard's handlers in place, as in a run.
void raw_and_guarded(int terminal) {
  termios raw{};
  ::tcgetattr(terminal, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(terminal, TCSANOW, &raw);
  install_terminal_guard();
}

// How the child ended, when it should have exited with status 0: `hang` names what an alarm
// that ended it means.
void expect_clean_exit(int status, const std::string& hang) {
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status)) + ": " + hang
                              : "exit status " + std::to_string(WEXITSTATUS(status)));
}

// The child's part: a typed byte waiting and a resize pending, so that the keyboard's wait
// wakes for both and refreshes before it reads; the refresh drops the byte. The wait must end
// at its timeout with no key. An empty text when all held.
std::string flushed_byte_check(int master, int terminal, bool descriptors_left) {
  raw_and_guarded(terminal);
  FlushingHost host(terminal);
  // No descriptor free while the keyboard is made, so it has no description of its own; the
  // limit as it was after that (the sanitizers make pipes of their own while they check).
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  const int spare = descriptors_left ? -1 : ::dup(terminal);
  if (spare >= 0) {
    const rlimit none_left{rlim_t(spare + 1), before.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &none_left);
  }
  Keyboard keyboard(terminal, InputEncoding::utf8, host);
  if (spare >= 0) {
    ::setrlimit(RLIMIT_NOFILE, &before);
    ::close(spare);
  }
  if (::write(master, "7", 1) != 1) return "could not type";
  pollfd typed{terminal, POLLIN, 0};
  if (::poll(&typed, 1, 2000) != 1) return "the typed byte never arrived";
  ::raise(SIGWINCH);
  ::alarm(5);
  keyboard.gather_keys(200);
  ::alarm(0);
  if (keyboard.has_keys()) return "a key from a flushed byte";
  if (host.refreshes == 0) return "no refresh for the resize";
  return "";
}

struct FlushCase {
  const char* name;
  bool descriptors_left;
};

class FlushedByteTest : public ::testing::TestWithParam<FlushCase> {};

TEST_P(FlushedByteTest, WaitEndsWithoutTheFlushedKey) {
  const bool descriptors_left = GetParam().descriptors_left;
  terminal_test::in_child(
      [&](int master, int terminal) { return flushed_byte_check(master, terminal, descriptors_left); },
      [](int, int status) { expect_clean_exit(status, "the read hung"); });
}

INSTANTIATE_TEST_SUITE_P(Keyboard, FlushedByteTest,
                         ::testing::Values(FlushCase{"OwnNonBlockingDescription", true},
                                           FlushCase{"NoDescriptorLeft", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A console whose refresh is where a key gets typed: nothing is typed before, so a wait that
// does not refresh for the wake-up never ends.
class TypingHost final : public KeyboardHost {
 public:
  explicit TypingHost(int master) : master_(master) {}
  void refresh() override {
    take_terminal_events();
    if (++refreshes == 1 && ::write(master_, "7", 1) != 1) ::_exit(4);
  }
  [[noreturn]] void hang_up() override { ::_exit(3); }
  int refreshes = 0;

 private:
  int master_;
};

struct WakeCase {
  const char* name;
  int signal_number;
  bool during_the_wait;  // sent by another process once the wait has begun, else raised before it
};

std::string wake_check(int master, int terminal, const WakeCase& wake) {
  raw_and_guarded(terminal);
  TypingHost host(master);
  Keyboard keyboard(terminal, InputEncoding::utf8, host);
  pid_t sender = -1;
  if (wake.during_the_wait) {
    const pid_t waiter = ::getpid();
    sender = ::fork();
    if (sender == 0) {
      ::usleep(200 * 1000);
      ::kill(waiter, wake.signal_number);
      ::_exit(0);
    }
  } else {
    ::raise(wake.signal_number);
  }
  ::alarm(5);
  keyboard.gather_keys(-1);
  ::alarm(0);
  if (sender > 0) ::waitpid(sender, nullptr, 0);
  if (host.refreshes == 0) return "no refresh for the wake-up";
  if (!keyboard.has_keys()) return "the wait ended without the key typed at the refresh";
  if (keyboard.take_key().character != '7') return "another key than the one typed";
  return "";
}

class WakeDuringWaitTest : public ::testing::TestWithParam<WakeCase> {};

TEST_P(WakeDuringWaitTest, WaitRefreshesAtOnce) {
  const WakeCase wake = GetParam();
  terminal_test::in_child([&](int master, int terminal) { return wake_check(master, terminal, wake); },
                          [](int, int status) { expect_clean_exit(status, "the wait did not see the wake-up"); });
}

INSTANTIATE_TEST_SUITE_P(Keyboard, WakeDuringWaitTest,
                         ::testing::Values(WakeCase{"ResizeBeforeTheWait", SIGWINCH, false},
                                           WakeCase{"ResizeDuringTheWait", SIGWINCH, true},
                                           WakeCase{"ContinueBeforeTheWait", SIGCONT, false},
                                           WakeCase{"ContinueDuringTheWait", SIGCONT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::platform::posix
