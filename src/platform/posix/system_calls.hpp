// System calls as this backend makes them: retried while a signal interrupts them.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/byte_streams.hpp"

namespace degcalc::platform::posix {

// Calls `call` again for as long as it fails with EINTR; returns its last result. For calls
// that return -1 and set errno on failure.
template <typename Call>
auto retry_on_interrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// Waits (poll, no time limit) until `fd` has one of `events` (POLLIN, POLLOUT), or fails.
// For a descriptor that another program sharing it has made non-blocking: its EAGAIN is
// waited out, as a blocking call would wait. Async-signal-safe.
void wait_until_ready(int fd, short events);

// Reads up to `room` bytes from `fd`, waiting out EAGAIN: the bytes read (none at the end),
// or the errno of the failure.
StreamResult read_some(int fd, std::uint8_t* into, std::size_t room);

// Writes all `count` bytes to `fd`, waiting out EAGAIN. Returns 0, or the errno of the write
// that failed (what was written before it stays written). Async-signal-safe: the restore
// routine uses it.
int write_all(int fd, const char* bytes, std::size_t count);

}  // namespace degcalc::platform::posix
