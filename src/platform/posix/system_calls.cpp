// The one write loop of the backend.
#include "platform/posix/system_calls.hpp"

#include <unistd.h>

namespace degcalc::platform::posix {

int write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = retry_on_interrupt([&] { return ::write(fd, bytes, count); });
    if (written < 0) return errno;
    if (written == 0) return EAGAIN;  // no progress: the bytes cannot be taken now
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace degcalc::platform::posix
