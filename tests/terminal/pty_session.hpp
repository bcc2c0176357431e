// The real program in a pseudo-terminal whose other side is a VirtualTerminal: keys typed as a
// terminal sends them, output fed to libvterm, cursor reports answered, resizes and signals.
// Every wait has a deadline, and the program is killed if a test leaves it running.
#pragma once
#include <sys/types.h>
#include <termios.h>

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
  std::string shell_output;     // what the terminal shows before the program starts
  std::string keys_before_cursor_report;  // typed just before the terminal answers CSI 6n
};

class PtySession {
 public:
  explicit PtySession(SessionOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  VirtualTerminal& terminal() { return terminal_; }
  void type(std::string_view keys);
  void pump(int milliseconds);  // reads the program's output for this long
  bool wait_until(const std::function<bool()>& done, int timeout_milliseconds = 5000);
  bool wait_for_text(int row, std::string_view text, int timeout_milliseconds = 5000);
  // Waits for the program to end and reads the rest of its output; the wait status.
  std::optional<int> wait_exit(int timeout_milliseconds = 5000);
  void send_signal(int signal_number);
  bool program_stopped() const;  // as a shell sees it stop before it may continue it
  void resize(int rows, int columns);  // the terminal and the pseudo-terminal's size

  termios modes_at_start() const { return start_modes_; }
  termios modes_now() const;
  const std::string& output() const { return output_; }  // every byte the program wrote
  std::string stdout_file() const;

 private:
  void read_available(int timeout_milliseconds);

  VirtualTerminal terminal_;
  SessionOptions options_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;          // the session leader, playing the shell
  pid_t program_pid_ = -1;  // the program, its foreground job
  bool exited_ = false;
  int status_ = 0;
  termios start_modes_{};
  std::string output_;
  std::string stdout_path_;
};

// The termios flags that raw mode changes, for comparing the modes before and after a run.
bool same_modes(const termios& a, const termios& b);

}  // namespace degcalc::terminal_test
