// Records what a terminal sends for each key: raw mode, keypad transmit mode on or off, and
// every read written to a file as one line: the time it came, then its bytes in hex, so that
// a runner that notes when it typed each key learns what each key sent.
//
// Usage: key_recorder OUTPUT_FILE [keypad]   ("keypad" switches keypad transmit mode on)
// Ends on the read that holds only the byte 0x04 (Ctrl-D), or after 60 s of silence.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>

namespace {

bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n <= 0) return false;
    bytes += n;
    count -= std::size_t(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: key_recorder OUTPUT_FILE [keypad]\n");
    return 2;
  }
  const bool keypad = argc > 2 && std::strcmp(argv[2], "keypad") == 0;
  const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 2;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return 2;
  termios raw = saved;
  ::cfmakeraw(&raw);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Keypad transmit: application cursor keys (DECCKM) and application keypad (DECKPAM).
  const char* mode = keypad ? "\x1b[?1h\x1b=" : "\x1b[?1l\x1b>";
  write_all(STDOUT_FILENO, mode, std::strlen(mode));
  write_all(STDOUT_FILENO, "ready\r\n", 7);
  write_all(out, "ready\n", 6);
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 60000) <= 0) break;
    unsigned char chunk[256];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) break;
    if (n == 1 && chunk[0] == 0x04) break;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld.%06ld ", static_cast<long long>(now.tv_sec),
                  now.tv_nsec / 1000);
    std::string line = stamp;
    char digits[4];
    for (ssize_t i = 0; i < n; ++i) {
      std::snprintf(digits, sizeof digits, "%02X ", chunk[i]);
      line += digits;
    }
    line.back() = '\n';
    write_all(out, line.data(), line.size());
    write_all(STDOUT_FILENO, ".", 1);
  }
  write_all(out, "end\n", 4);
  write_all(STDOUT_FILENO, "\x1b[?1l\x1b>", 7);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  ::close(out);
  return 0;
}
