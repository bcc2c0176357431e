// The one read and the one write loop of the backend, and the wait for a descriptor someone
// made non-blocking.
#include "platform/posix/system_calls.hpp"

#include <poll.h>
#include <unistd.h>

namespace degcalc::platform::posix {

void wait_until_ready(int fd, short events) {
  pollfd p{fd, events, 0};
  retry_on_interrupt([&] { return ::poll(&p, 1, -1); });  // a failure shows in the next call
}

StreamResult read_some(int fd, std::uint8_t* into, std::size_t room) {
  for (;;) {
    const ssize_t n = retry_on_interrupt([&] { return ::read(fd, into, room); });
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, errno};
    wait_until_ready(fd, POLLIN);  // made non-blocking by another program sharing it
  }
}

int write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = retry_on_interrupt([&] { return ::write(fd, bytes, count); });
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_until_ready(fd, POLLOUT);  // left non-blocking by another program: wait as a blocking write would
      continue;
    }
    if (written < 0) return errno;
    if (written == 0) return EAGAIN;  // no progress: the bytes cannot be taken now
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace degcalc::platform::posix
