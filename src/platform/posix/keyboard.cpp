// The keyboard: reading with the self-pipe beside it, decoding, and the key ring.
#include "platform/posix/keyboard.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <span>

#include "platform/posix/terminal_guard.hpp"

namespace degcalc::platform::posix {
namespace {

// Bytes read ahead of decoding at most (a long paste is decoded in parts of this size).
constexpr std::size_t most_buffered_input = 4096;
constexpr std::size_t read_chunk = 256;
constexpr int largest_report_number = 10000;  // a row or column beyond this is no report
// Reads of 0 bytes from a terminal that is still there end a line of no bytes (a NUL or an
// end-of-file key in line mode); this many in a row without a byte are taken for a hang-up.
constexpr int most_empty_reads = 64;
constexpr Key enter_key{13, 0x1C};

long long now_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void KeyRing::push_back(Key key) {
  if (count_ == keys_.size()) return;
  keys_[(first_ + count_++) % keys_.size()] = key;
}

Key KeyRing::take() {
  const Key key = keys_[first_];
  first_ = (first_ + 1) % keys_.size();
  --count_;
  return key;
}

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

Keyboard::Keyboard(int fd, InputEncoding encoding, KeyboardHost& host, bool line_mode)
    : fd_(fd), encoding_(encoding), line_mode_(line_mode), host_(host) {
  input_.reserve(most_buffered_input + read_chunk);  // the run itself allocates nothing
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

// A terminal that has hung up refuses to tell its settings.
bool Keyboard::terminal_gone() const {
  termios settings{};
  return ::tcgetattr(fd_, &settings) != 0;
}

// Waits up to `timeout` ms (-1: for ever) for input, reads what is there into the buffer.
// Returns false on timeout. Resizes and continues are handled while waiting.
bool Keyboard::read_input(int timeout) {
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
      std::uint8_t chunk[read_chunk];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0 || (n == 0 && (terminal_gone() || ++empty_reads_ >= most_empty_reads))) host_.hang_up();
      if (n == 0) {
        host_.refresh();  // raw mode back, if a stop took it away
        continue;
      }
      empty_reads_ = 0;
      input_.insert(input_.end(), chunk, chunk + n);
      return true;
    }
  }
}

// A sequence cut off at the end waits a little for its rest; Esc alone is Esc after that.
void Keyboard::gather_keys(int timeout) {
  if (input_.empty() && !read_input(timeout)) return;
  while (input_.size() < most_buffered_input && read_ready_bytes()) {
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
bool Keyboard::read_ready_bytes() {
  pollfd fd{fd_, POLLIN, 0};
  if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return false;
  return read_input(0);
}

void Keyboard::decode_buffer(bool more_may_follow) {
  std::size_t used = 0;
  while (used < input_.size()) {
    const std::span<const std::uint8_t> rest(input_.data() + used, input_.size() - used);
    if (line_mode_ && (rest[0] == '\n' || rest[0] == '\r')) {
      keys_.push_back(enter_key);
      ++used;
      continue;
    }
    const Decoded d = decode_key(rest, more_may_follow, encoding_);
    if (d.status == Decoded::incomplete) break;
    if (d.status == Decoded::found) keys_.push_back(d.key);
    used += std::max<std::size_t>(d.length, 1);
  }
  input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(used));
}

}  // namespace degcalc::platform::posix
