// The real program in a pseudo-terminal, read by libvterm, which also answers the queries the
// program sends (cursor position). The test holds a descriptor of the terminal's slave side,
// so it can read the terminal's modes after the program has gone.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace degcalc::faults {

struct TerminalOptions {
  int rows = 25;
  int columns = 80;
  std::vector<std::string> environment{"TERM=xterm-256color"};  // added to a clean one
  bool stdin_closed = false;  // descriptor 0 not open in the program
  bool stdout_null = false;   // standard output to /dev/null instead of the terminal
};

class TerminalSession {
 public:
  TerminalSession(const std::string& binary, const TerminalOptions& options);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  pid_t pid() const { return pid_; }
  int slave() const { return slave_; }
  const termios& starting_modes() const { return starting_modes_; }
  int starting_flags() const { return starting_flags_; }

  // Reads what the program writes for `time`, or until it has been quiet for `quiet`.
  void pump(std::chrono::milliseconds time);
  void pump_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds at_most);
  // Reads until the screen shows `text` on some row; false when time runs out.
  bool wait_for_text(std::string_view text, std::chrono::milliseconds at_most);
  void type(std::string_view bytes);

  // Reads once, waiting up to timeout_ms for bytes; false when none came.
  bool read_some(int timeout_ms);

  // One cell as the terminal shows it: its character and colours (-1 the terminal's default,
  // 0 to 255 an indexed colour, 0x1000000 | RGB a direct one).
  struct Cell {
    char32_t character = ' ';
    int foreground = -1;
    int background = -1;
    bool blink = false;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  Cell cell(int row, int column) const;  // 1-based
  int rows() const { return rows_; }
  std::pair<int, int> cursor() const;  // row and column, 1-based
  int columns() const { return columns_; }
  void blank_terminal();  // the terminal forgets its cells, as after a reset

  std::string row_text(int row) const;  // 1-based, trailing blanks removed
  std::string screen_text() const;      // every row, one per line
  const std::string& output() const { return output_; }
  std::size_t output_size() const { return output_.size(); }

  // The terminal goes away: the master side is closed.
  void hang_up();
  // The wait status once the program has ended, reading its output meanwhile.
  std::optional<int> wait_for_exit(std::chrono::milliseconds at_most);
  void resize(int rows, int columns);  // the program gets SIGWINCH

 private:
  void feed(const char* bytes, std::size_t count);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  termios starting_modes_{};
  int starting_flags_ = 0;
  int rows_, columns_;
  std::string output_;
};

// True when two sets of terminal modes are the same in every field a program may change.
bool same_modes(const termios& a, const termios& b);
std::string describe_modes(const termios& t);

}  // namespace degcalc::faults
