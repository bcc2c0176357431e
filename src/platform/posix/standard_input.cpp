// Block reads of a redirected regular file, and the offset handed back at the end.
#include "platform/posix/standard_input.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/system_calls.hpp"

namespace degcalc::platform::posix {
StandardInput::StandardInput() {
  struct stat status {};
  in_blocks_ = ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) &&
               ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
}

StdinByte StandardInput::read() {
  return buffer_.read(in_blocks_ ? block_.size() : 1,
                      [](std::uint8_t* into, std::size_t room) { return read_some(STDIN_FILENO, into, room); });
}

void StandardInput::give_back() {
  if (buffer_.holds_bytes()) ::lseek(STDIN_FILENO, -static_cast<off_t>(buffer_.bytes_held()), SEEK_CUR);
  buffer_.clear();
}

}  // namespace degcalc::platform::posix
