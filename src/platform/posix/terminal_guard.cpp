// Raw mode, the async-signal-safe restore routine, and the signal handlers around them.
#include "platform/posix/terminal_guard.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/posix/system_calls.hpp"

namespace degcalc::platform::posix {
namespace {

constexpr std::size_t restore_capacity = 64;
constexpr char cancel_sequence = '\x18';  // CAN: ends an escape sequence cut off half-way

// Everything the handlers read is prepared here before it is armed.
struct GuardState {
  int keyboard_fd = -1;
  termios saved{};
  volatile sig_atomic_t raw_active = 0;  // the terminal is in raw mode now
  volatile sig_atomic_t raw_wanted = 0;  // the run uses raw mode (put back after a stop)
  volatile sig_atomic_t raw_taken = 0;   // the terminal has been in raw mode
  int display_fd = -1;
  char restore_bytes[restore_capacity + 1] = {};  // CAN, then the restore sequence
  std::size_t restore_length = 0;
  volatile sig_atomic_t display_armed = 0;  // the display has the run's modes now
  volatile sig_atomic_t display_wanted = 0;  // the run changes the display's modes
  volatile sig_atomic_t finished = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t continues = 0;  // SIGCONTs handled, counted for the stop handler
  volatile sig_atomic_t interrupt_is_key = 0;
  volatile sig_atomic_t interrupted = 0;
  // A wake-up came since the last look: the pipe may hold bytes. Set before the byte is
  // written and cleared before the pipe is drained, so a byte in the pipe always has it set.
  volatile sig_atomic_t woken = 0;
  int wake_read = -1;
  int wake_write = -1;
  // The keyboard's blocking reader and its status flags: a wake-up makes it non-blocking, so
  // that its read, waiting or about to wait, returns at once.
  volatile sig_atomic_t waiting_reader = -1;
  int waiting_reader_flags = 0;
  volatile sig_atomic_t reader_released = 0;  // a wake-up made the reader non-blocking
  bool installed = false;
  GuardCalls calls = system_guard_calls;
};
GuardState guard;

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
// SIGXFSZ is not among them: it is ignored, so that a write beyond a file-size limit fails
// (and is ignored, as every failed write to redirected output) instead of ending the run.
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
                                 SIGXCPU};
// The signals whose handlers read or change the guard's state. They are held while the state
// and the terminal change together, so that a handler sees both before or both after.
constexpr int guarded_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};

sigset_t guarded_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : guarded_signals) sigaddset(&set, s);
  return set;
}

// Holds the guarded signals for its lifetime; async-signal-safe.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = guarded_set();
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

bool apply_raw_mode();

// A full pipe already holds a wake-up; without the pipe the signal itself interrupts the wait.
// The blocking reader is released before the pipe is written: a read it is in, or about to
// start, returns at once (a read that restarts after the handler sees the flag too).
void wake() {
  guard.woken = 1;
  if (guard.waiting_reader >= 0) {
    guard.reader_released = 1;
    ::fcntl(guard.waiting_reader, F_SETFL, guard.waiting_reader_flags | O_NONBLOCK);
  }
  if (guard.wake_write < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(guard.wake_write, &byte, 1);
}

void on_ending_or_fatal(int signal_number) {
  restore_terminal(true);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // delivered with its usual effect once the handler returns
}

// The terminal's line discipline sends its signals (Ctrl-C, Ctrl-\, Ctrl-Z) with SI_KERNEL;
// kill() and its kind say SI_USER.
bool from_terminal(const siginfo_t* info) { return info != nullptr && info->si_code == SI_KERNEL; }

// A run that reads its keys in raw mode has the line discipline's signals off; the terminal
// makes one only while it is handed back: around a stop (from the stop's restore until raw
// mode is back) or for good (from the end of the run to the exit). Such a key was typed for
// the program, not meant to end or stop it. Its signal may be delivered only after raw mode
// is back (the guarded signals are held while a handler runs), so the test is not whether
// raw mode is on now.
bool handed_back() { return guard.finished || (guard.raw_wanted && guard.raw_taken); }

void on_ending(int signal_number, siginfo_t* info, void*) {
  if (from_terminal(info) && handed_back()) return;
  on_ending_or_fatal(signal_number);
}

void handle_with_information(int signal_number, void (*handler)(int, siginfo_t*, void*));

sigset_t just(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  return set;
}

void go_on_after_stop();

// Stops after the restore, unless a SIGCONT came meanwhile: that continue is for this stop,
// and a stop after it would last for good, the SIGCONT spent. A stop signal discards a
// SIGCONT that waits, so SIGCONT is let in (handled at once, counted) around the raise, and
// the SIGTSTP raised while it is held: a SIGCONT before the raise is seen in the count, one
// after it discards the waiting SIGTSTP itself. (Only one sent in the instant the raise takes
// in the system is still lost, as for any program that stops itself.) Once the process goes
// on, SIGTSTP is held again until the handler is back, and the handler itself takes the
// terminal back: the SIGCONT's own handler may never run, as a stop signal that comes before
// it (Ctrl-Z typed while the terminal is in line mode) discards the SIGCONT that waits, and
// the run would then go on in line mode, its screen not repainted. A SIGTSTP that waits when
// the handler starts is not dropped: it came after every SIGCONT that still counts (a SIGCONT
// discards the stops before it), so it is a stop of its own, merged with this one or handled
// when this handler is back. Only the handler's own SIGTSTP is dropped when a SIGCONT came
// between the count's check and the raise.
void on_stop(int, siginfo_t* info, void*) {
  if (from_terminal(info) && handed_back()) return;
  const int saved_errno = errno;
  restore_terminal(true);
  const sigset_t tstp = just(SIGTSTP), cont = just(SIGCONT);
  std::signal(SIGTSTP, SIG_DFL);
  const sig_atomic_t seen = guard.continues;
  sigprocmask(SIG_UNBLOCK, &cont, nullptr);
  const bool raised = guard.continues == seen && std::raise(SIGTSTP) == 0;
  // Read at once: a SIGCONT counted by now came before the raise, which then waits and is
  // dropped. One that comes later discards the raised SIGTSTP itself, and a SIGTSTP that
  // waits after it is a stop sent after the continue, made when this handler is back.
  const bool continued_before_raise = raised && guard.continues != seen;
  sigprocmask(SIG_BLOCK, &cont, nullptr);
  if (guard.continues == seen) {
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // the process stops here, and goes on after SIGCONT
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
  } else if (continued_before_raise) {
    std::signal(SIGTSTP, SIG_IGN);  // ignoring a signal discards it where it waits
  }
  handle_with_information(SIGTSTP, on_stop);
  go_on_after_stop();
  errno = saved_errno;
}

// Raw mode comes back at once, before the program reads again: in line mode a key typed
// meanwhile would be echoed, or read as a line. The console repaints when it next looks.
// Done by the stop handler once the process goes on, and by SIGCONT's handler (again, for a
// stop the guard did not make); doing it twice costs a repaint.
void go_on_after_stop() {
  if (!guard.finished) {
    if (guard.raw_wanted && guard.keyboard_fd >= 0) apply_raw_mode();
    if (guard.display_wanted) guard.display_armed = 1;
  }
  guard.continued = 1;
  wake();
}

void on_continue(int) {
  const int saved_errno = errno;
  guard.continues = guard.continues + 1;
  go_on_after_stop();
  errno = saved_errno;
}

// The terminal's interrupt is the break key where it is a key (a terminal without raw mode,
// or raw mode handed back around a stop); from the end of the run to the exit it is nothing.
void on_interrupt(int signal_number, siginfo_t* info, void*) {
  if (!from_terminal(info) || !(guard.interrupt_is_key || handed_back())) {
    on_ending_or_fatal(signal_number);
    return;
  }
  if (guard.finished) return;
  const int saved_errno = errno;
  guard.interrupted = 1;
  wake();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  guard.resized = 1;
  wake();
  errno = saved_errno;
}

// sigaction fails only for a bad signal number or handler, which these are not. No guarded
// signal interrupts a handler.
void handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = guarded_set();
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

void handle_with_information(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_mask = guarded_set();
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(signal_number, &action, nullptr);
}

void restore_at_exit() { restore_terminal(); }

// Non-blocking, or draining it would wait for ever; not inherited by other programs.
bool make_pipe_end_ready(int fd) {
  const int status_flags = ::fcntl(fd, F_GETFL);
  return status_flags != -1 && ::fcntl(fd, F_SETFL, status_flags | O_NONBLOCK) != -1 &&
         ::fcntl(fd, F_SETFD, FD_CLOEXEC) != -1;
}

// The self-pipe, or none (then both ends stay -1).
void make_wake_pipe() {
  int fds[2];
  if (guard.calls.make_pipe(fds) != 0) return;
  if (!make_pipe_end_ready(fds[0]) || !make_pipe_end_ready(fds[1])) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  guard.wake_read = fds[0];
  guard.wake_write = fds[1];
}

bool set_terminal(const termios& settings) {
  return retry_on_interrupt([&] {
           return guard.calls.set_attributes(guard.keyboard_fd, TCSANOW, &settings);
         }) == 0;
}

bool apply_raw_mode() {
  termios raw = guard.saved;
  raw.c_iflag &= ~tcflag_t(BRKINT   // a break is no signal
                           | ICRNL  // Enter stays CR, Ctrl-J stays LF
                           | INLCR | IGNCR
                           | INPCK | ISTRIP  // all 8 bits, no parity
                           | IXON | IXOFF);  // Ctrl-S and Ctrl-Q are keys
  raw.c_oflag &= ~tcflag_t(OPOST);  // the painter writes every byte as meant
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~tcflag_t(ECHO       // the screen shows what the editor echoes
                           | ICANON   // keys one at a time
                           | ISIG     // Ctrl-C, Ctrl-Z, Ctrl-\ are keys
                           | IEXTEN);  // so is Ctrl-V
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (!set_terminal(raw)) return false;
  guard.raw_active = 1;
  guard.raw_taken = 1;
  return true;
}

}  // namespace

void use_guard_calls(const GuardCalls& calls) { guard.calls = calls; }

void ignore_failed_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// The handlers first: whatever fails after them, every ending still restores the terminal.
void install_terminal_guard() {
  if (guard.installed) return;
  guard.installed = true;
  ignore_failed_write_signals();
  for (int s : ending_signals) handle_with_information(s, on_ending);
  handle_with_information(SIGINT, on_interrupt);
  for (int s : fatal_signals) handle(s, on_ending_or_fatal);
  handle_with_information(SIGTSTP, on_stop);
  handle(SIGCONT, on_continue);
  handle(SIGWINCH, on_resize);
  std::atexit(restore_at_exit);
  make_wake_pipe();
}

// Raw mode that is on needs no signals held to say so (a handler may take it away a moment
// later either way), which spares the two mask changes before every key.
bool enter_raw_mode(int fd) {
  if (guard.raw_active) return true;
  const SignalsHeld held;
  if (guard.raw_active) return true;
  if (guard.keyboard_fd < 0) {
    if (guard.calls.get_attributes(fd, &guard.saved) != 0) return false;
    guard.keyboard_fd = fd;
  }
  guard.raw_wanted = 1;
  return apply_raw_mode();
}

void reenter_raw_mode() {
  const SignalsHeld held;
  if (guard.finished || !guard.raw_wanted || guard.keyboard_fd < 0) return;
  guard.raw_active = 0;
  apply_raw_mode();  // refused: raw_active stays off, and the next read tries again
}

void arm_display_restore(int display_fd, std::string_view restore_bytes) {
  const SignalsHeld held;
  if (restore_bytes.size() > restore_capacity) restore_bytes = restore_bytes.substr(0, restore_capacity);
  guard.display_armed = 0;
  guard.display_fd = display_fd;
  guard.restore_bytes[0] = cancel_sequence;
  std::memcpy(guard.restore_bytes + 1, restore_bytes.data(), restore_bytes.size());
  guard.restore_length = restore_bytes.size();
  guard.display_wanted = 1;
  guard.display_armed = 1;
}

void restore_terminal(bool from_signal) {
  const SignalsHeld held;
  if (guard.display_armed) {
    guard.display_armed = 0;
    const char* bytes = guard.restore_bytes + (from_signal ? 0 : 1);
    write_all(guard.display_fd, bytes, guard.restore_length + (from_signal ? 1 : 0));
  }
  if (guard.raw_active) {
    guard.raw_active = 0;
    set_terminal(guard.saved);  // nothing is left to try should the terminal refuse
  }
}

void finish_terminal() {
  const SignalsHeld held;
  guard.finished = 1;
  guard.raw_wanted = 0;
  guard.display_wanted = 0;
}

void take_interrupt_as_key() { guard.interrupt_is_key = 1; }

int terminal_wake_fd() { return guard.wake_read; }

bool wake_releases_reader(int fd) {
  const SignalsHeld held;
  guard.waiting_reader = -1;
  guard.reader_released = 0;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return false;
  guard.waiting_reader_flags = flags & ~O_NONBLOCK;
  guard.waiting_reader = fd;
  return true;
}

void forget_waiting_reader(int fd) {
  const SignalsHeld held;
  if (guard.waiting_reader != fd) return;
  guard.waiting_reader = -1;
  guard.reader_released = 0;
}

// Blocking again before the look for a wake-up: one that comes after the look releases the
// reader once more.
bool hold_reader() {
  if (!guard.reader_released) return true;
  guard.reader_released = 0;
  return ::fcntl(guard.waiting_reader, F_SETFL, guard.waiting_reader_flags) != -1;
}

bool terminal_wake_pending() { return guard.woken; }

// The pipe is read only after a wake-up, not before every key.
TerminalEvents take_terminal_events() {
  if (guard.woken) {
    guard.woken = 0;
    char drain[64];
    while (guard.wake_read >= 0 && ::read(guard.wake_read, drain, sizeof drain) > 0) {
    }
  }
  TerminalEvents events;
  if (guard.resized) {
    guard.resized = 0;
    events.resized = true;
  }
  if (guard.continued) {
    guard.continued = 0;
    events.continued = true;
  }
  if (guard.interrupted) {
    guard.interrupted = 0;
    events.interrupted = true;
  }
  return events;
}

}  // namespace degcalc::platform::posix
