// Block reads of a redirected regular file, and the offset handed back at the end.
#include "platform/posix/standard_input.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_calls.hpp"

namespace degcalc::platform::posix {
StandardInput::StandardInput() {
  struct stat status {};
  in_blocks_ = ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) &&
               ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
}

StdinByte StandardInput::refill() {
  const std::size_t room = in_blocks_ ? block_.size() : 1;
  next_ = end_ = 0;
  for (;;) {
    const ssize_t n = retry_on_interrupt([&] { return ::read(STDIN_FILENO, block_.data(), room); });
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      next_ = 1;
      return {StdinByte::byte, block_[0]};
    }
    if (n == 0) return {StdinByte::end, 0};
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {StdinByte::failure, 0};
    wait_until_ready(STDIN_FILENO, POLLIN);  // left non-blocking by whoever shares it
  }
}

void StandardInput::give_back() {
  if (next_ < end_) ::lseek(STDIN_FILENO, -static_cast<off_t>(end_ - next_), SEEK_CUR);
  next_ = end_ = 0;
}

}  // namespace degcalc::platform::posix
