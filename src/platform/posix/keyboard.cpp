// The keyboard: reading with the self-pipe beside it, and decoding into the key queue.
//
// Bytes are read from the terminal one at a time, and only as far as the key being decoded
// needs them: a key, or an escape sequence as a whole. What the program has not asked for
// stays in the terminal's input queue, so keys typed after the run's last key (a paste, fast
// typing) reach the next program, as the PC's keyboard buffer outlives the program.
//
// The wait for the next key is one blocking read, as a key's echo is quickest that way: no
// poll before it, no read that finds nothing. It reads through a description of the terminal
// of its own, which every wake-up (a resize, a continue, the terminal's interrupt) makes
// non-blocking from its signal handler, so that the read ends at once whether the signal came
// during it or just before it (see wake_releases_reader); the wait then brings the display up
// to date and reads again.
//
// The other waits (whether a key is waiting, the rest of a sequence, the answer to a request)
// are bounded, and poll. A byte that poll announced may be gone before the read: flushed
// while the run was stopped between the two, or taken by another reader of the terminal. A
// blocking read would then wait for the next key, and a continue or resize meanwhile (their
// signals restart the read) would not repaint until then. So those reads go through a second
// description of the keyboard's own, opened non-blocking (the shell's description, shared with
// the standard streams, stays as it was). Without descriptions of its own, the keyboard polls
// for every wait, and polls once more just before each read.
#include "platform/posix/keyboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <span>
#include <string>

#include "platform/keys.hpp"
#include "platform/posix/terminal_guard.hpp"

namespace degcalc::platform::posix {
namespace {

// Bytes read and not yet decoded at most: the longest sequence, or the answers to the start's
// requests with the keys typed before them.
constexpr std::size_t most_buffered_input = 4096;
constexpr int largest_report_number = 10000;  // a row or column beyond this is no report
// Reads of 0 bytes from a terminal that is still there end a line of no bytes (a NUL or an
// end-of-file key in line mode); this many in a row without a byte are taken for a hang-up.
constexpr int most_empty_reads = 64;

// The terminal of `fd` opened once more, non-blocking, or -1. The same device or none: the
// name ttyname finds may be another's in a different mount of /dev.
int open_non_blocking_reader(int fd) {
  char path[256];
  if (::ttyname_r(fd, path, sizeof path) != 0) return -1;
  const int reader = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (reader < 0) return -1;
  struct stat terminal {}, opened {};
  if (::fstat(fd, &terminal) != 0 || ::fstat(reader, &opened) != 0 || terminal.st_rdev != opened.st_rdev) {
    ::close(reader);
    return -1;
  }
  return reader;
}

// The bytes a read of the terminal `fd` would find now (complete lines only in line mode),
// or -1 when it cannot say (a hang-up, for one). Cheaper than a read that finds nothing.
int bytes_waiting(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// Whether a read of `fd` would find something at once (a byte, the end, or a failure).
bool still_readable(int fd) {
  pollfd once{fd, POLLIN, 0};
  return ::poll(&once, 1, 0) > 0;
}

long long now_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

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
      if (b >= '0' && b <= '9' && numbers[index] < largest_report_number) {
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

bool find_status_answer(const std::vector<std::uint8_t>& bytes, std::size_t& start,
                        std::size_t& length, std::string& parameters) {
  static constexpr std::uint8_t introducer[] = {0x1B, 'P'};
  for (std::size_t i = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] != introducer[0] || bytes[i + 1] != introducer[1]) continue;
    if ((bytes[i + 2] != '0' && bytes[i + 2] != '1') || bytes[i + 3] != '$' || bytes[i + 4] != 'r')
      continue;
    for (std::size_t j = i + 5; j + 1 < bytes.size(); ++j) {
      if (bytes[j] != 0x1B || bytes[j + 1] != '\\') continue;
      start = i;
      length = j + 2 - i;
      parameters.assign(bytes.begin() + std::ptrdiff_t(i + 5), bytes.begin() + std::ptrdiff_t(j));
      if (bytes[i + 2] != '1' || parameters.empty() || parameters.back() != 'm') parameters.clear();
      else parameters.pop_back();
      return true;
    }
    return false;  // not complete yet
  }
  return false;
}

bool find_mode_report(const std::vector<std::uint8_t>& bytes, int mode, std::size_t& start,
                      std::size_t& length, int& value) {
  const std::string introducer = "\x1b[?" + std::to_string(mode) + ";";
  const auto found = std::search(bytes.begin(), bytes.end(), introducer.begin(), introducer.end());
  if (found == bytes.end()) return false;
  std::size_t j = std::size_t(found - bytes.begin()) + introducer.size();
  int number = 0;
  bool digits = false;
  for (; j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9' && number < largest_report_number; ++j) {
    number = number * 10 + (bytes[j] - '0');
    digits = true;
  }
  if (!digits || j + 1 >= bytes.size() || bytes[j] != '$' || bytes[j + 1] != 'y') return false;
  start = std::size_t(found - bytes.begin());
  length = j + 2 - start;
  value = number;
  return true;
}

Keyboard::Keyboard(int fd, InputEncoding encoding, KeyboardHost& host, bool line_mode)
    : fd_(fd), reader_fd_(open_non_blocking_reader(fd)), encoding_(encoding), line_mode_(line_mode), host_(host) {
  input_.reserve(most_buffered_input);  // the run itself allocates nothing
  if (reader_fd_ >= 0) waiting_fd_ = open_non_blocking_reader(fd);
  if (waiting_fd_ >= 0 && !wake_releases_reader(waiting_fd_)) drop_waiting_reader();
}

Keyboard::~Keyboard() {
  drop_waiting_reader();
  if (reader_fd_ >= 0) ::close(reader_fd_);
}

void Keyboard::drop_waiting_reader() {
  if (waiting_fd_ < 0) return;
  forget_waiting_reader(waiting_fd_);
  ::close(waiting_fd_);
  waiting_fd_ = -1;
}

void Keyboard::discard() {
  // A failed flush leaves the typed-ahead bytes to be read as keys: nothing worse.
  ::tcflush(fd_, TCIFLUSH);
  input_.clear();
  keys_.clear();
}

bool Keyboard::await_cursor_report(Position& where, int timeout_milliseconds) {
  const long long deadline = now_milliseconds() + timeout_milliseconds;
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

void Keyboard::add_key_of(std::uint8_t byte) {
  const Decoded d = decode_key(std::span(&byte, 1), false, encoding_);
  if (d.status == Decoded::found) keys_.push_back(d.key);
}

std::optional<std::string> Keyboard::take_status_answer() {
  std::size_t start = 0, length = 0;
  std::string parameters;
  if (!find_status_answer(input_, start, length, parameters)) return std::nullopt;
  input_.erase(input_.begin() + std::ptrdiff_t(start), input_.begin() + std::ptrdiff_t(start + length));
  if (parameters.empty()) return std::nullopt;
  return parameters;
}

std::optional<int> Keyboard::take_mode_report(int mode) {
  std::size_t start = 0, length = 0;
  int value = 0;
  if (!find_mode_report(input_, mode, start, length, value)) return std::nullopt;
  input_.erase(input_.begin() + std::ptrdiff_t(start), input_.begin() + std::ptrdiff_t(start + length));
  return value;
}

// A terminal that has hung up refuses to tell its settings.
bool Keyboard::terminal_gone() const {
  termios settings{};
  return ::tcgetattr(fd_, &settings) != 0;
}

// Waits up to `timeout` ms (-1: for ever) for input and reads one byte into the buffer.
// Returns false on timeout. Resizes and continues are handled while waiting.
// A wait of bounded length (whether a key is waiting, the rest of a sequence) first looks
// at once, as the byte is usually there or the answer is no: one call instead of a poll and
// a read. Not while a wake-up waits, which only the poll below sees to.
bool Keyboard::read_input(int timeout) {
  if (timeout < 0 && waiting_fd_ >= 0) {
    if (wait_for_byte()) return true;
    if (!keys_.empty()) return false;  // a key came by a refresh
  }
  if (timeout >= 0 && reader_fd_ >= 0 && !terminal_wake_pending()) {
    if (timeout == 0 && bytes_waiting(reader_fd_) == 0) return false;
    const ReadOutcome first = read_byte(reader_fd_);
    if (first == ReadOutcome::byte) return true;
    if (first == ReadOutcome::none && timeout == 0) return false;
  }
  const long long deadline = timeout < 0 ? 0 : now_milliseconds() + timeout;
  for (;;) {
    std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}}};
    const int wait = timeout < 0 ? -1 : int(std::max<long long>(deadline - now_milliseconds(), 0));
    const int ready = ::poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, wait);
    if (ready < 0 && errno == EINTR) {
      host_.refresh();
      if (!keys_.empty()) return false;  // a key came by the refresh: the wait is over
      continue;
    }
    if (ready <= 0) return false;
    if (fds[1].revents & POLLIN) {  // a resize or continue: repaint at once
      host_.refresh();
      if (!keys_.empty()) return false;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (reader_fd_ < 0 && !still_readable(fd_)) continue;  // gone during the refresh
      if (read_byte(reader_fd_ >= 0 ? reader_fd_ : fd_) == ReadOutcome::byte) return true;
    }
  }
}

// The wait for ever, as one blocking read: true with a byte read, false when a refresh brought
// a key (or the reader could not be made blocking again, and the poll is to wait instead). A
// wake-up seen is refreshed once; should the refresh leave it pending (the display is handed
// back), the read waits all the same.
bool Keyboard::wait_for_byte() {
  for (;;) {
    if (!hold_reader()) {
      drop_waiting_reader();
      return false;
    }
    if (terminal_wake_pending()) {
      host_.refresh();
      if (!keys_.empty()) return false;
    }
    if (read_byte(waiting_fd_) == ReadOutcome::byte) return true;
  }
}

// One read of one byte from `fd` into the buffer. A read of no bytes from a terminal that is
// still there (a line of no bytes in line mode) refreshes, as a stop may have taken raw mode
// away.
Keyboard::ReadOutcome Keyboard::read_byte(int fd) {
  std::uint8_t byte = 0;
  const ssize_t n = ::read(fd, &byte, 1);
  if (n < 0 && errno == EAGAIN) return ReadOutcome::none;
  if (n < 0 && errno == EINTR) return ReadOutcome::again;
  if (n < 0 || (n == 0 && (terminal_gone() || ++empty_reads_ >= most_empty_reads))) host_.hang_up();
  if (n == 0) {
    host_.refresh();  // raw mode back, if a stop took it away
    return ReadOutcome::again;
  }
  empty_reads_ = 0;
  if (input_.size() == most_buffered_input) input_.erase(input_.begin());
  input_.push_back(byte);
  return ReadOutcome::byte;
}

// Decodes the next key, reading its bytes as they are needed. A sequence cut off waits a
// little for its rest; Esc alone is Esc after that.
void Keyboard::gather_keys(int timeout) {
  if (!keys_.empty()) return;
  for (;;) {
    if (input_.empty() && !read_input(timeout)) return;
    if (take_decoded(true)) return;
    if (!input_.empty() && !read_input(escape_wait_milliseconds)) {
      take_decoded(false);
      return;
    }
  }
}

// Decodes the front of the buffer: true once a key is in the queue. Dropped sequences go.
bool Keyboard::take_decoded(bool more_may_follow) {
  while (!input_.empty()) {
    Decoded d;
    if (line_mode_ && (input_[0] == '\n' || input_[0] == '\r'))
      d = {Decoded::found, 1, enter_key};
    else
      d = decode_key(input_, more_may_follow, encoding_);
    if (d.status == Decoded::incomplete) return false;
    input_.erase(input_.begin(),
                 input_.begin() + std::ptrdiff_t(std::max<std::size_t>(d.length, 1)));
    if (d.status == Decoded::found) {
      keys_.push_back(d.key);
      return true;
    }
  }
  return false;
}

}  // namespace degcalc::platform::posix
