// The real program in a pseudo-terminal whose other side is a VirtualTerminal: keys typed as a
// terminal sends them, output fed to libvterm, cursor reports answered, resizes, signals and
// hang-ups. The test keeps a descriptor of the slave side, so it can read the terminal's modes
// after the program has gone. Every wait has a deadline, and the program is killed if a test
// leaves it running.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_terminal.hpp"

namespace degcalc::terminal_test {

struct SessionOptions {
  std::string program;
  int rows = 25;
  int columns = 80;
  std::vector<std::string> environment = {"TERM=xterm-256color", "COLORTERM=truecolor",
                                          "LANG=C.UTF-8"};
  bool stdout_to_file = false;  // standard output redirected to a file, the display on /dev/tty
  bool stdout_null = false;     // standard output to /dev/null, the display on /dev/tty
  bool stdin_closed = false;    // descriptor 0 not open in the program
  int open_file_limit = 0;      // the program's limit on open descriptors (0: as inherited)
  std::size_t address_space = 0;  // the program's address-space limit in bytes (0: as inherited)
  std::string shell_output;     // what the terminal shows before the program starts
  std::string keys_before_cursor_report;  // typed just before the terminal answers CSI 6n
  std::vector<std::string> arguments;     // the program's command line after its name
  std::string stdin_file;                 // when set, standard input is read from this file
  // libvterm answers status and mode requests (DECRQSS, DECRQM) as xterm does; most
  // terminals answer only the cursor report, which is what the tests' terminal does unless
  // this is set.
  bool answers_status_requests = false;
  bool alt_sends_escape_at_start = false;  // the terminal's "meta sends escape" mode
};

class PtySession {
 public:
  explicit PtySession(SessionOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  VirtualTerminal& terminal() { return terminal_; }
  void type(std::string_view keys);
  // Reads once, waiting up to this long for bytes; false when none came.
  bool read_some(int timeout_milliseconds);
  void pump(int milliseconds);  // reads the program's output for this long
  // Reads until the program has been quiet for `quiet_milliseconds`, at most for `at_most`.
  void pump_until_quiet(int quiet_milliseconds, int at_most_milliseconds);
  bool wait_until(const std::function<bool()>& done, int timeout_milliseconds = 5000);
  bool wait_for_text(int row, std::string_view text, int timeout_milliseconds = 5000);
  bool wait_for_text(std::string_view text, int timeout_milliseconds = 5000);  // on any row
  // Waits for the program to end and reads the rest of its output; the wait status.
  std::optional<int> wait_exit(int timeout_milliseconds = 5000);
  bool ended();  // the program has gone, without waiting (its status: wait_exit)
  void send_signal(int signal_number);
  bool program_stopped() const;  // as a shell sees it stop before it may continue it
  void resize(int rows, int columns);  // the terminal and the pseudo-terminal's size
  void hang_up();  // the terminal goes away: both sides closed, the shell passes SIGHUP on

  termios modes_at_start() const { return start_modes_; }
  termios modes_now() const;
  int flags_at_start() const { return start_flags_; }  // the slave side's file status flags
  int slave() const { return slave_; }
  pid_t program_pid() const { return program_pid_; }  // the program's own process
  const std::string& output() const { return output_; }  // every byte the program wrote
  std::string stdout_file() const;

 private:
  VirtualTerminal terminal_;
  SessionOptions options_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;          // the session leader, playing the shell
  pid_t program_pid_ = -1;  // the program, its foreground job
  bool exited_ = false;
  int status_ = 0;
  termios start_modes_{};
  int start_flags_ = 0;
  std::string output_;
  std::string stdout_path_;
};

// Every byte that `fd` gives until its end (or a failure).
std::string read_to_end(int fd);

// True when two sets of terminal modes are the same in every field a program may change.
bool same_modes(const termios& a, const termios& b);
std::string describe_modes(const termios& t);  // for failure messages

}  // namespace degcalc::terminal_test
