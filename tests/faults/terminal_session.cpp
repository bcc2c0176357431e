// A pseudo-terminal with libvterm on the master side and the program on the slave side.
#include "terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "child_process.hpp"

namespace degcalc::faults {
namespace {

using Clock = std::chrono::steady_clock;

// The message takes errno as it stands here, so call this straight after the failing call, before
// anything else can overwrite it.
[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// libvterm's replies to the program's queries go back into the terminal as typed input.
void answer(const char* bytes, std::size_t count, void* user) {
  // The descriptor is read at call time through the pointer, so after hang_up() it is -1, the
  // write fails and the bytes are dropped silently.
  const int master = *static_cast<int*>(user);
  while (count > 0) {
    const ssize_t n = ::write(master, bytes, count);
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

// Clamped at 0 because poll() takes a negative timeout as "wait for ever". A remainder under 1 ms
// also counts as expired.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

TerminalSession::TerminalSession(const std::string& binary, const TerminalOptions& options)
    : rows_(options.rows), columns_(options.columns) {
  ::signal(SIGPIPE, SIG_IGN);
  winsize size{static_cast<unsigned short>(rows_), static_cast<unsigned short>(columns_), 0, 0};
  // This process keeps its own slave descriptor, so the modes can still be read after the program
  // has ended. The master is close-on-exec: a copy inherited by the program would keep the
  // terminal alive after hang_up().
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &starting_modes_);
  starting_flags_ = ::fcntl(slave_, F_GETFL);

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  // The callback gets the address of master_, not its value, so the session must not move while
  // vt_ exists.
  vterm_output_set_callback(vt_, answer, &master_);

  // These strings own the bytes that argv and envp point into, so they must stay unchanged until
  // the exec. Building them before the fork spares the child any allocation.
  std::vector<std::string> env = clean_environment(options.environment);
  std::string program = binary;
  std::vector<char*> argv{program.data(), nullptr};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  // In the child, setsid() has to come first: only a session leader can take the slave as its
  // controlling terminal.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    struct sigaction defaults {};
    // Ignored signals stay ignored across exec, so without this reset the program would inherit
    // the SIGPIPE setting made above.
    defaults.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};  // SIGQUIT's usual effect would leave a core file
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Opened while descriptor 0 is still in use; after the close below, open() could return 0 and
    // give the program a standard input after all.
    const int null_out = options.stdout_null ? ::open("/dev/null", O_WRONLY) : -1;
    if (slave_ > 2) ::dup2(slave_, 2);
    ::dup2(null_out >= 0 ? null_out : slave_, 1);
    if (options.stdin_closed) ::close(0);
    else ::dup2(slave_, 0);
    // A slave numbered 0 to 2 is itself a standard stream by now and must stay open.
    if (slave_ > 2) ::close(slave_);
    if (null_out > 2) ::close(null_out);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

TerminalSession::~TerminalSession() {
  // Once reaped, the process number may belong to another process, so it is signalled only before
  // that.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (vt_) vterm_free(vt_);
}

// The emulator may call answer() from within this write, so feeding output can also send input to
// the program.
void TerminalSession::feed(const char* bytes, std::size_t count) {
  output_.append(bytes, count);
  vterm_input_write(vt_, bytes, count);
}

// False covers a timeout, an error and a closed master alike; callers cannot tell them apart.
bool TerminalSession::read_some(int timeout_ms) {
  if (master_ < 0) return false;
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[65536];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO once every slave descriptor is closed
  feed(buffer, static_cast<std::size_t>(n));
  return true;
}

void TerminalSession::pump(std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  // A failed read may return at once, as after EIO, so the 1 ms sleep stops this loop from
  // spinning until the deadline.
  while (remaining_ms(deadline) > 0)
    if (!read_some(remaining_ms(deadline))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// With 50 and 1000 it returns at the first 50 ms gap in output, or after 1000 ms if output never
// pauses. A failed read also ends it.
void TerminalSession::pump_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds at_most) {
  const auto deadline = Clock::now() + at_most;
  while (remaining_ms(deadline) > 0)
    if (!read_some(std::min<int>(static_cast<int>(quiet.count()), remaining_ms(deadline)))) return;
}

bool TerminalSession::wait_for_text(std::string_view text, std::chrono::milliseconds at_most) {
  const auto deadline = Clock::now() + at_most;
  for (;;) {
    // Looked at before the deadline is checked, so a zero wait still tests the screen once. Text
    // that wraps onto another row is not found, as rows are joined with newlines.
    if (screen_text().find(text) != std::string::npos) return true;
    if (remaining_ms(deadline) == 0) return false;
    read_some(std::min(remaining_ms(deadline), 20));
  }
}

void TerminalSession::type(std::string_view bytes) { answer(bytes.data(), bytes.size(), &master_); }

namespace {
// Gives -1 for the default colour, the palette index, or RGB with bit 24 set to keep it apart from
// an index: index 1 gives 1, while RGB (0, 0, 1) gives 0x1000001.
int colour_of(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 0x1000000 | c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
}
}  // namespace

// Rows and columns count from 1 here and from 0 in libvterm, so cell(1, 1) reads position {0, 0}.
// Only the first code point of a cell is kept.
TerminalSession::Cell TerminalSession::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  Cell out;
  out.character = c.chars[0] ? c.chars[0] : U' ';
  out.foreground = colour_of(c.fg, true);
  out.background = colour_of(c.bg, false);
  out.blink = c.attrs.blink;
  return out;
}

std::pair<int, int> TerminalSession::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return {position.row + 1, position.col + 1};
}

// Clears the emulator's picture only: the program is not told, and output_ keeps its bytes.
void TerminalSession::blank_terminal() { vterm_screen_reset(screen_, 1); }

std::string TerminalSession::row_text(int row) const {
  char text[1024];
  // The end row is exclusive: row 3 gives rows 2 to 3, which is the single row at index 2.
  const VTermRect rect{row - 1, row, 0, columns_};
  const std::size_t n = vterm_screen_get_text(screen_, text, sizeof text, rect);
  std::string s(text, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string TerminalSession::screen_text() const {
  std::string all;
  for (int row = 1; row <= rows_; ++row) all += row_text(row) + "\n";
  return all;
}

// The -1 values make later reads and typing do nothing and keep the destructor from closing the
// descriptors twice.
void TerminalSession::hang_up() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// Nothing is returned while the program runs or is merely stopped; after the first success the
// stored status is given again. Reading goes on during the wait, since a program blocked on a full
// terminal buffer could not exit.
std::optional<int> TerminalSession::wait_for_exit(std::chrono::milliseconds at_most) {
  const auto deadline = Clock::now() + at_most;
  while (!reaped_) {
    const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      break;
    }
    if (remaining_ms(deadline) == 0) return std::nullopt;
    if (!read_some(std::min(remaining_ms(deadline), 5))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Output written just before the exit may still be queued; without this the final screen would
  // lack it.
  while (read_some(0)) {
  }
  return status_;
}

void TerminalSession::resize(int rows, int columns) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the foreground group
  // The emulator and rows_ and columns_ must change together, as row_text() builds its rectangle
  // from them.
  vterm_set_size(vt_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe_modes(const termios& t) {
  char text[128];
  std::snprintf(text, sizeof text, "iflag %#x oflag %#x cflag %#x lflag %#x VMIN %d VTIME %d", t.c_iflag,
                t.c_oflag, t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
  return text;
}

}  // namespace degcalc::faults
