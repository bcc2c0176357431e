// The terminal guard: raw mode, and the one restore routine that every ending reaches (the
// four endings of a run, exit, SIGTERM, SIGHUP, SIGQUIT, SIGINT, fatal signals, SIGTSTP).
// Process-wide, as signals are; the handlers only touch what is prepared here.
#pragma once
#include <termios.h>
#include <unistd.h>

#include <string_view>

namespace degcalc::platform::posix {

// The system calls of the guard whose failures it handles, so that a test can make them fail.
struct GuardCalls {
  int (*make_pipe)(int fds[2]);
  int (*get_attributes)(int fd, termios* settings);
  int (*set_attributes)(int fd, int when, const termios* settings);
};
inline constexpr GuardCalls system_guard_calls{::pipe, ::tcgetattr, ::tcsetattr};
// For tests: the calls the guard makes from now on.
void use_guard_calls(const GuardCalls& calls);

// SIGPIPE and SIGXFSZ ignored: a write to a closed pipe, or beyond a file-size limit, fails
// and is ignored like any failed write, instead of ending the run.
void ignore_failed_write_signals();

// Installs the handlers (once): SIGPIPE and SIGXFSZ ignored (a failed write is ignored); the
// ending and fatal signals restore the terminal and then take their usual effect; SIGTSTP
// restores before the stop, and does not stop when a SIGCONT has come meanwhile (that
// continue would be spent and the stop last for good); SIGCONT puts raw mode back at once;
// SIGCONT and SIGWINCH wake the console through a self-pipe.
// While the terminal is handed back although the run reads it in raw mode (around a stop,
// until the continue puts raw mode back) and from the end of the run to the exit, a signal
// that the terminal's line discipline makes of a key (Ctrl-C, Ctrl-\, Ctrl-Z, with
// SI_KERNEL) was typed for the program: SIGQUIT and SIGTSTP are ignored, SIGINT is the break
// key (after the end, nothing). The same signals sent by a process keep their effect. Every change of the terminal's modes and the record of it
// is one step as the handlers see it: the guarded signals are held around the two. Without the self-pipe (no descriptors left)
// the handlers are there all the same, and a resize or continue is seen when the signal
// interrupts the console's wait.
void install_terminal_guard();

// Raw mode on the keyboard's terminal: no echo, no canonical input, no signals from keys
// (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys), no flow control, no CR/NL translation,
// 8-bit bytes. The settings found the first time are what the restore puts back.
// Returns false when `fd` is not a terminal or the terminal refuses the settings.
bool enter_raw_mode(int fd);
// Puts raw mode back after a stop (SIGCONT), if the run had it and has not ended. Should the
// terminal refuse, the next enter_raw_mode() tries again.
void reenter_raw_mode();

// The display's bytes that restore its modes (written once, by the restore routine, from the
// time the display has been changed).
void arm_display_restore(int display_fd, std::string_view restore_bytes);

// Restores the terminal: one write of the prepared bytes, then the saved settings. Safe in a
// signal handler, and does nothing the second time. `from_signal` puts a CAN first, which
// ends an escape sequence that the interrupted program may have left half written.
void restore_terminal(bool from_signal = false);
// The run is over: later SIGCONTs leave the terminal alone.
void finish_terminal();

// From now on the terminal's own interrupt (Ctrl-C in line mode, SIGINT from the terminal
// driver) is a key, the break key, as it is in raw mode; a SIGINT sent by a process still
// ends the run. For a terminal whose line discipline stays on.
void take_interrupt_as_key();

// The read end of the self-pipe: readable after SIGWINCH, SIGCONT or an interrupt key.
int terminal_wake_fd();
// The keyboard's wait for the next key can be a blocking read on a description of its own,
// with no poll: `fd` is made blocking, and from now on every wake-up (SIGWINCH, SIGCONT, an
// interrupt key) makes it non-blocking again (fcntl is async-signal-safe), so that the read
// ends with EAGAIN whether the signal came before or during it. False when the description
// cannot be made blocking (then no reader is released).
bool wake_releases_reader(int fd);
// Before `fd` is closed: wake-ups leave it alone from now on, if it is the reader they release.
void forget_waiting_reader(int fd);
// Before the wait: makes the reader blocking again if a wake-up released it. To be called
// before terminal_wake_pending() is looked at, never after. False when it stays non-blocking.
bool hold_reader();
// A wake-up (SIGWINCH, SIGCONT, an interrupt key) has come that take_terminal_events() has
// not taken yet: a look at the terminal alone could miss what it asks for.
bool terminal_wake_pending();
struct TerminalEvents {
  bool resized = false;
  bool continued = false;
  bool interrupted = false;  // the terminal's interrupt key, once take_interrupt_as_key()
};
// Drains the self-pipe and returns what happened since the last call.
TerminalEvents take_terminal_events();

}  // namespace degcalc::platform::posix
