// The POSIX terminal behind the console interface: the text screen kept as cells and painted
// on the terminal at each flush, keys read and decoded from the keyboard, the standard
// streams, and the terminal handed back at the end.
#include "platform/posix/console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/key_decoder.hpp"
#include "platform/posix/painter.hpp"
#include "platform/posix/terminal_guard.hpp"

namespace degcalc::platform::posix {
namespace {

constexpr int cursor_report_wait_milliseconds = 200;
constexpr Size fallback_size{80, 24};
constexpr std::size_t most_buffered_input = 4096;

std::string_view env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool locale_is_utf8() {
  std::string_view name = env_or_empty("LC_ALL");
  if (name.empty()) name = env_or_empty("LC_CTYPE");
  if (name.empty()) name = env_or_empty("LANG");
  std::string lower(name);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

TerminalStyle style_from_environment() {
  const std::string_view term = env_or_empty("TERM");
  TerminalStyle style;
  style.colours = choose_colour_tier(term, env_or_empty("COLORTERM"));
  style.utf8 = locale_is_utf8();
  style.linux_console = term == "linux" || term.starts_with("linux-");
  return style;
}

// The screen geometry that the text screen will choose for a terminal of this size.
Size screen_geometry(Size terminal) {
  return {terminal.columns == 40 ? 40 : 80,
          terminal.rows == 43 || terminal.rows == 50 ? terminal.rows : 25};
}

int open_controlling_terminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!::isatty(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Finds a cursor position report, ESC [ row ; column R, in `bytes`: its start and length.
bool find_cursor_report(const std::vector<std::uint8_t>& bytes, std::size_t& start,
                        std::size_t& length, Position& position) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != 0x1B || bytes[i + 1] != '[') continue;
    int numbers[2] = {0, 0};
    int index = 0;
    bool digits = false;
    std::size_t j = i + 2;
    for (; j < bytes.size(); ++j) {
      const std::uint8_t b = bytes[j];
      if (b >= '0' && b <= '9' && numbers[index] < 10000) {
        numbers[index] = numbers[index] * 10 + (b - '0');
        digits = true;
      } else if (b == ';' && index == 0 && digits) {
        index = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (j < bytes.size() && bytes[j] == 'R' && index == 1 && digits) {
      start = i;
      length = j + 1 - i;
      position = {numbers[0], numbers[1]};
      return true;
    }
  }
  return false;
}

long long now_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A hang-up of the terminal ends the run quietly, as the hang-up signal would.
[[noreturn]] void end_on_hang_up() {
  restore_terminal(true);
  finish_terminal();
  std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  ::_exit(129);
}

// Decoded keys waiting to be taken, in a fixed ring: a paste beyond its size is cut short.
class KeyQueue {
 public:
  bool empty() const { return count_ == 0; }
  void clear() { count_ = 0; }
  void push_back(Key key) {
    if (count_ == keys_.size()) return;
    keys_[(first_ + count_++) % keys_.size()] = key;
  }
  Key take() {
    const Key key = keys_[first_];
    first_ = (first_ + 1) % keys_.size();
    --count_;
    return key;
  }

 private:
  std::array<Key, 4096> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

class PosixConsole final : public Console {
 public:
  PosixConsole() : style_(style_from_environment()), painter_(style_) {
    install_terminal_guard();
    stdin_terminal_ = ::isatty(STDIN_FILENO) == 1;
    stdout_terminal_ = ::isatty(STDOUT_FILENO) == 1;
    if (stdout_terminal_) {
      display_fd_ = STDOUT_FILENO;
    } else {
      display_fd_ = open_controlling_terminal();
      owns_display_fd_ = display_fd_ >= 0;
    }
    // Raw mode from the start, so that keys typed ahead arrive as typed (Enter as CR,
    // Ctrl-C as a key) and are not echoed over the screen.
    if (stdin_terminal_) {
      keyboard_fd_ = STDIN_FILENO;
      enter_raw_mode(keyboard_fd_);
    }
    encoding_ = style_.utf8 ? InputEncoding::utf8 : InputEncoding::latin1;
    // Everything a run needs is taken now, so that the run itself allocates nothing.
    restore_bytes_ = display_restore_sequence(style_);
    cells_.reserve(std::size_t(80 * 50));
    out_.reserve(std::size_t(1) << 15);
    input_.reserve(most_buffered_input + 256);
    if (display_fd_ >= 0) {
      const Size terminal = terminal_size();
      painter_.prepare(terminal.rows, terminal.columns);
    }
  }

  ~PosixConsole() override {
    if (!restored_) restore();
    if (owns_display_fd_) ::close(display_fd_);
  }

  // Standard streams.
  bool stdin_is_console() override { return stdin_terminal_; }
  bool stdout_is_console() override { return stdout_terminal_; }

  // Redirected output is gathered and written before the program next waits (for a byte of
  // standard input, a key or a pause) and at the end, so a pipe sees each answer's output
  // before the program reads on, as with byte-by-byte writes, at a fraction of the calls.
  // Between two waits the program only computes, so a signal that ends the run meanwhile
  // loses no more than it would have a moment earlier.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override {
    if (!stdout_terminal_) {
      while (count > 0) {
        if (pending_stdout_ == stdout_buffer_.size()) flush_stdout();
        const std::size_t n = std::min(count, stdout_buffer_.size() - pending_stdout_);
        std::memcpy(stdout_buffer_.data() + pending_stdout_, bytes, n);
        pending_stdout_ += n;
        bytes += n;
        count -= n;
      }
      return;
    }
    write_all(STDOUT_FILENO, reinterpret_cast<const char*>(bytes), count);
    terminal_cursor_unknown_ = true;  // the text moved the shell's cursor
    if (activated_) painter_.forget();
  }

  StdinByte read_stdin() override {
    flush_stdout();
    std::uint8_t byte = 0;
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1) return {StdinByte::byte, byte, 0};
      if (n == 0) return {StdinByte::end, 0, 0};
      if (errno != EINTR) return {StdinByte::failure, 0, errno};
    }
  }

  // Display.
  bool has_display() override { return display_fd_ >= 0; }

  Size display_size() override {
    if (display_fd_ < 0) return {0, 0};
    return terminal_size();
  }

  Position display_cursor() override {
    if (display_fd_ < 0) return {1, 1};
    const Size terminal = terminal_size();
    const Size screen = screen_geometry(terminal);
    Position where{terminal.rows, 1};
    // Rows above the cursor hold the shell's output; so does the cursor's row unless the
    // cursor is at its start.
    if (query_cursor(where)) shell_lines_ = where.column > 1 ? where.row : where.row - 1;
    return {std::clamp(where.row, 1, screen.rows), std::clamp(where.column, 1, screen.columns)};
  }

  void activate(int columns, int rows) override {
    if (display_fd_ < 0 || activated_ || restored_) return;
    columns_ = std::clamp(columns, 1, 80);
    rows_ = std::clamp(rows, 1, 50);
    cells_.assign(std::size_t(columns_ * rows_), PaintCell{});
    if (keyboard_fd_ >= 0) enter_raw_mode(keyboard_fd_);
    arm_display_restore(display_fd_, restore_bytes_);
    const Size terminal = terminal_size();
    const int push = terminal_cursor_unknown_ || shell_lines_ < 0
                         ? terminal.rows
                         : std::min(shell_lines_, terminal.rows);
    painter_.start(terminal.rows, terminal.columns, push, out_);
    activated_ = true;
  }

  void write_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) override {
    if (!inside(row, column)) return;
    cell(row, column) = {character, attribute};
  }

  void scroll_up(int top, int bottom, std::uint8_t fill_attribute) override {
    if (!activated_) return;
    top = std::max(top, 1);
    bottom = std::min(bottom, rows_);
    if (top > bottom) return;
    PaintCell* rows = cells_.data();
    std::copy(rows + row_start(top + 1), rows + row_start(bottom + 1), rows + row_start(top));
    std::fill_n(rows + row_start(bottom), columns_, PaintCell{0x20, fill_attribute});
    painter_.scrolled(top, bottom);
  }

  void clear_rows(int top, int bottom, std::uint8_t attribute) override {
    if (!activated_) return;
    top = std::max(top, 1);
    bottom = std::min(bottom, rows_);
    if (top > bottom) return;
    std::fill(cells_.data() + row_start(top), cells_.data() + row_start(bottom + 1),
              PaintCell{0x20, attribute});
  }

  void place_cursor(int row, int column) override {
    cursor_row_ = std::clamp(row, 1, std::max(rows_, 1));
    cursor_column_ = std::clamp(column, 1, std::max(columns_, 1) + 1);
  }

  void show_cursor(CursorShape shape) override { shape_ = shape; }

  void bell() override {
    if (display_fd_ >= 0 && !restored_) out_ += '\a';
  }

  void flush() override {
    flush_stdout();
    if (display_fd_ < 0 || restored_) return;
    take_events();
    if (activated_) painter_.paint(view(), out_);
    if (out_.empty()) return;
    if (!write_all(display_fd_, out_.data(), out_.size())) hang_up();
    out_.clear();
  }

  void restore() override {
    flush_stdout();
    if (restored_) return;
    if (activated_) {
      shape_ = CursorShape::hidden;
      flush();
    }
    restore_terminal();
    finish_terminal();
    restored_ = true;
  }

  // Keyboard.
  bool key_waiting() override {
    if (keyboard_fd_ < 0) return false;
    if (!keys_.empty()) return true;
    gather_keys(0);
    return !keys_.empty();
  }

  Key next_key() override {
    if (keyboard_fd_ < 0) return {13, 0x1C};  // no keyboard: as if Enter were pressed
    for (;;) {
      flush();
      if (!keys_.empty()) return keys_.take();
      gather_keys(-1);
    }
  }

  void discard_keys() override {
    if (keyboard_fd_ < 0) return;
    ensure_raw_mode();
    ::tcflush(keyboard_fd_, TCIFLUSH);
    input_.clear();
    keys_.clear();
  }

  // Process.
  std::optional<std::string> environment(const char* name) override {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  }

  void pause(int milliseconds) override {
    flush();  // also the redirected output
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

 private:
  void flush_stdout() {
    if (pending_stdout_ == 0) return;
    write_all(STDOUT_FILENO, reinterpret_cast<const char*>(stdout_buffer_.data()), pending_stdout_);
    pending_stdout_ = 0;  // a failed write is ignored: those bytes are lost
  }

  [[noreturn]] void hang_up() {
    flush_stdout();
    end_on_hang_up();
  }

  static bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
      const ssize_t n = ::write(fd, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EIO) return false;
      if (n <= 0) return true;  // any other failure is ignored
      bytes += n;
      count -= std::size_t(n);
    }
    return true;
  }

  Size terminal_size() const {
    winsize ws{};
    if (::ioctl(display_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
      return {ws.ws_col, ws.ws_row};
    const int columns = std::atoi(env_or_empty("COLUMNS").data());
    const int rows = std::atoi(env_or_empty("LINES").data());
    if (columns > 0 && rows > 0) return {columns, rows};
    return fallback_size;
  }

  void ensure_raw_mode() {
    if (keyboard_fd_ >= 0 && !restored_) enter_raw_mode(keyboard_fd_);
  }

  // Asks the terminal where its cursor is. Keys typed meanwhile stay in the input buffer.
  bool query_cursor(Position& where) {
    if (keyboard_fd_ < 0 || restored_) return false;
    ensure_raw_mode();
    static constexpr char request[] = "\x1b[6n";
    if (!write_all(display_fd_, request, sizeof request - 1)) hang_up();
    const long long deadline = now_milliseconds() + cursor_report_wait_milliseconds;
    for (;;) {
      std::size_t start = 0, length = 0;
      if (find_cursor_report(input_, start, length, where)) {
        input_.erase(input_.begin() + std::ptrdiff_t(start),
                     input_.begin() + std::ptrdiff_t(start + length));
        return where.row > 0 && where.column > 0;
      }
      const long long left = deadline - now_milliseconds();
      if (left <= 0 || !read_input(int(left))) return false;
    }
  }

  // Waits up to `timeout` ms (-1: for ever) for input, reads what is there into the buffer.
  // Returns false on timeout. Resizes and continues are handled while waiting.
  bool read_input(int timeout) {
    const long long deadline = timeout < 0 ? 0 : now_milliseconds() + timeout;
    for (;;) {
      std::array<pollfd, 2> fds{{{keyboard_fd_, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}}};
      const int wait = timeout < 0 ? -1 : int(std::max<long long>(deadline - now_milliseconds(), 0));
      const int ready = ::poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, wait);
      if (ready < 0 && errno == EINTR) {
        flush();
        continue;
      }
      if (ready <= 0) return false;
      if (fds[1].revents & POLLIN) flush();  // a resize or continue: repaint at once
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        std::uint8_t chunk[256];
        const ssize_t n = ::read(keyboard_fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) hang_up();
        input_.insert(input_.end(), chunk, chunk + n);
        return true;
      }
    }
  }

  // Reads what is waiting (for at most `timeout` ms) and decodes every complete key. A
  // sequence cut off at the end waits a little for its rest; Esc alone is Esc after that.
  void gather_keys(int timeout) {
    ensure_raw_mode();
    if (input_.empty() && !read_input(timeout)) return;
    while (input_.size() < most_buffered_input && drain_ready()) {
    }
    for (;;) {
      decode_buffer(true);
      if (input_.empty()) return;
      if (!read_input(escape_wait_milliseconds)) {
        decode_buffer(false);
        return;
      }
    }
  }

  // Reads more bytes if some are ready right now.
  bool drain_ready() {
    pollfd fd{keyboard_fd_, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return false;
    return read_input(0);
  }

  void decode_buffer(bool more_may_follow) {
    std::size_t used = 0;
    while (used < input_.size()) {
      const std::span<const std::uint8_t> rest(input_.data() + used, input_.size() - used);
      const Decoded d = decode_key(rest, more_may_follow, encoding_);
      if (d.status == Decoded::incomplete) break;
      if (d.status == Decoded::found) keys_.push_back(d.key);
      used += std::max<std::size_t>(d.length, 1);
    }
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(used));
  }

  // SIGWINCH: the terminal has a new size; SIGCONT: raw mode and the screen are back.
  void take_events() {
    const TerminalEvents events = take_terminal_events();
    if (!activated_ || (!events.resized && !events.continued)) return;
    if (events.continued) {
      reenter_raw_mode();
      arm_display_restore(display_fd_, restore_bytes_);
    }
    const Size terminal = terminal_size();
    painter_.restart(terminal.rows, terminal.columns, out_);
  }

  ScreenView view() const {
    return {columns_, rows_, cells_, cursor_row_, cursor_column_, shape_};
  }

  bool inside(int row, int column) const {
    return activated_ && row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
  }
  std::size_t row_start(int row) const { return std::size_t((row - 1) * columns_); }
  PaintCell& cell(int row, int column) {
    return cells_[std::size_t((row - 1) * columns_ + (column - 1))];
  }

  TerminalStyle style_;
  Painter painter_;
  InputEncoding encoding_ = InputEncoding::utf8;
  bool stdin_terminal_ = false;
  bool stdout_terminal_ = false;
  int display_fd_ = -1;
  bool owns_display_fd_ = false;
  int keyboard_fd_ = -1;
  bool activated_ = false;
  bool restored_ = false;
  bool terminal_cursor_unknown_ = false;
  int shell_lines_ = -1;  // rows of the shell's output, -1 when the terminal did not say
  int columns_ = 0;
  int rows_ = 0;
  std::vector<PaintCell> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  CursorShape shape_ = CursorShape::hidden;
  std::string out_;
  std::array<std::uint8_t, 4096> stdout_buffer_{};
  std::size_t pending_stdout_ = 0;
  std::vector<std::uint8_t> input_;
  KeyQueue keys_;
  std::string restore_bytes_;
};

}  // namespace

std::unique_ptr<Console> make_posix_console() { return std::make_unique<PosixConsole>(); }

}  // namespace degcalc::platform::posix
