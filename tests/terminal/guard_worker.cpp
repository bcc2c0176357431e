// A program that works the terminal guard as the console does, as fast as it can: raw mode on
// standard input, the display's modes armed on standard output (autowrap off while the run
// has the terminal, on again in the restore), the events after a continue or a resize taken
// and acted on, keys read. The guard's signal tests run it in a pseudo-terminal and send it
// signals at every point of that work. Typing 'q' ends it as a run ends: the terminal handed
// back, then a pause before the exit in which keys typed still reach the line discipline.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/posix/terminal_guard.hpp"

namespace {

using namespace degcalc::platform::posix;

constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr auto pause_before_exit = std::chrono::milliseconds(60);

void send(std::string_view bytes) { [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size()); }

// The display's activation, and its repaint after a continue: armed first, then the modes.
void take_display() {
  arm_display_restore(STDOUT_FILENO, autowrap_on);
  send(autowrap_off);
}

// True when the key that ends the work came. A key that poll saw may be gone by the read (a
// stop hands the terminal back, where Ctrl-\ typed flushes the input): only what is there is
// read, so that the work never waits in the read.
bool read_keys() {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}};
  if (::poll(fds, 2, 1) <= 0 || !(fds[0].revents & POLLIN)) return false;
  int waiting = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0) return false;
  char key = 0;
  return ::read(STDIN_FILENO, &key, 1) == 1 && key == 'q';
}

}  // namespace

int main() {
  install_terminal_guard();
  if (!enter_raw_mode(STDIN_FILENO)) return 3;
  take_display();
  send("ready\r\n");
  for (;;) {
    enter_raw_mode(STDIN_FILENO);
    const TerminalEvents events = take_terminal_events();
    if (events.continued) {
      reenter_raw_mode();
      take_display();
    } else if (events.resized) {
      send(autowrap_off);  // a repaint sets the modes again
    }
    if (read_keys()) break;
  }
  finish_terminal();
  restore_terminal();
  send("handed back\r\n");
  std::this_thread::sleep_for(pause_before_exit);
  return 0;
}
