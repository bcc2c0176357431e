// A failing placeholder on any standard descriptor that is closed at start; SIGXFSZ ignored.
#include "platform/posix/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace degcalc::platform::posix {
namespace {

// A path-only descriptor can be neither read nor written (EBADF) nor taken for a terminal.
#ifdef O_PATH
constexpr int placeholder_flags = O_PATH;
#else
constexpr int placeholder_flags = O_RDONLY;  // no path-only descriptors: the null device
#endif

}  // namespace

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free descriptor, which is this one.
    const int opened = open("/dev/null", placeholder_flags);
    if (opened != fd && opened != -1) close(opened);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace degcalc::platform::posix
