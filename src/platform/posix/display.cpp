// The terminal's display: activation, updates and their one write per update.
#include "platform/posix/display.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/alt_escape.hpp"
#include "platform/posix/system_calls.hpp"

namespace degcalc::platform::posix {
namespace {

constexpr Size fallback_size{80, 24};
constexpr std::size_t update_capacity = std::size_t(1) << 15;

int number_from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : 0;
}

}  // namespace

Display::Display(int fd, bool owns_fd, TerminalStyle style)
    : fd_(fd),
      owns_fd_(owns_fd),
      teletype_mode_(style.teletype),
      painter_(style),
      teletype_(style.utf8),
      restore_bytes_(display_restore_sequence(style)) {
  // Everything a run needs is taken now, so that the run itself allocates nothing.
  out_.reserve(update_capacity);
  if (present()) {
    const Size terminal = terminal_size();
    painter_.prepare(terminal.rows, terminal.columns);
  }
}

Display::~Display() {
  if (owns_fd_) ::close(fd_);
}

Size Display::terminal_size() const {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    return {ws.ws_col, ws.ws_row};
  const int columns = number_from_environment("COLUMNS");
  const int rows = number_from_environment("LINES");
  if (columns > 0 && rows > 0) return {columns, rows};
  return fallback_size;
}

void Display::note_shell_cursor(Position where) {
  shell_lines_ = where.column > 1 ? where.row : where.row - 1;
}

void Display::note_foreign_output() {
  shell_cursor_unknown_ = true;  // the text moved the shell's cursor
  if (active_) painter_.forget();
}

void Display::switch_alt_escape() {
  if (active_ || alt_escape_ || teletype_mode_) return;
  alt_escape_ = true;
  restore_bytes_ += alt_escape_off;
}

// A teletype has no modes to set or hand back: it starts printing on the line it is on.
void Display::activate(ScreenCells cells) {
  if (!present() || active_) return;
  cells_ = cells;
  active_ = true;
  if (teletype_mode_) {
    teletype_.start();
    return;
  }
  arm_display_restore(fd_, restore_bytes_);
  if (alt_escape_) out_ += alt_escape_on;
  const Size terminal = terminal_size();
  const int push = shell_cursor_unknown_ || shell_lines_ < 0 ? terminal.rows
                                                             : std::min(shell_lines_, terminal.rows);
  painter_.start(terminal.rows, terminal.columns, push, out_);
}

void Display::drop_cells() { cells_ = {}; }

void Display::scrolled(int top, int bottom) {
  if (!active_) return;
  if (teletype_mode_)
    teletype_.scrolled(top, bottom);
  else
    painter_.scrolled(top, bottom);
}

void Display::place_cursor(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
  if (teletype_mode_) teletype_.cursor_placed(row, column);
}

void Display::typed(bool newline) {
  if (!teletype_mode_) return;
  if (newline)
    teletype_.typed_newline(cursor_row_);
  else
    teletype_.typed_key();
}

bool Display::update(TerminalEvents events) {
  if (teletype_mode_) {
    if (active_) teletype_.paint(view(), out_);
  } else if (active_ && (events.resized || events.continued)) {
    if (events.continued) {
      arm_display_restore(fd_, restore_bytes_);
      if (alt_escape_) out_ += alt_escape_on;
    }
    const Size terminal = terminal_size();
    painter_.restart(terminal.rows, terminal.columns, out_);
  }
  if (active_ && !teletype_mode_) painter_.paint(view(), out_);
  if (out_.empty()) return true;
  const bool sent = send(out_);
  out_.clear();
  return sent;
}

// Any failure but a hang-up is ignored: those bytes are lost, the next update goes on.
bool Display::send(std::string_view bytes) {
  return write_all(fd_, bytes.data(), bytes.size()) != EIO;
}

}  // namespace degcalc::platform::posix
