// The program under a pseudo-terminal: fork with a new session whose controlling terminal is
// the slave side; the test reads the master side into libvterm.
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace degcalc::terminal_test {
namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(std::size_t(n));
  }
}

// The terminal and the output are first moved above the standard descriptors, which the test
// itself may have had closed, so that they cannot be overwritten before they are copied.
[[noreturn]] void exec_program(const SessionOptions& options, int slave, int out) {
  const int terminal = ::fcntl(slave, F_DUPFD, 10);
  const int output = out == slave ? terminal : ::fcntl(out, F_DUPFD, 10);
  if (options.stdin_closed)
    ::close(0);
  else if (!options.stdin_file.empty())
    ::dup2(::open(options.stdin_file.c_str(), O_RDONLY), 0);
  else
    ::dup2(terminal, 0);
  ::dup2(output, 1);
  ::dup2(terminal, 2);
  for (int fd = 3; fd < 256; ++fd) ::close(fd);
  if (options.open_file_limit > 0) {
    const rlimit limit{rlim_t(options.open_file_limit), rlim_t(options.open_file_limit)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  std::vector<std::string> variables = options.environment;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})  // the CI's checks
    if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
  std::vector<char*> env;
  for (std::string& e : variables) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> words = options.arguments;
  std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  if (options.address_space > 0) {  // last, when the test's own allocations are done
    const rlimit limit{rlim_t(options.address_space), rlim_t(options.address_space)};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  ::execve(options.program.c_str(), argv.data(), env.data());
  ::_exit(127);
}

// Where the mode report ESC [ ? mode ; value $ y at `at` ends; 0 when there is none.
std::size_t mode_report_end(const std::string& replies, std::size_t at) {
  if (replies.compare(at, 3, "\x1b[?") != 0) return 0;
  const std::size_t end = replies.find_first_not_of("0123456789;", at + 3);
  return end != std::string::npos && replies.compare(end, 2, "$y") == 0 ? end + 2 : 0;
}

// Drops every ESC P ... ESC \\ and ESC [ ? ... $ y (the answers to status and mode requests)
// from the terminal's replies.
std::string without_status_answers(const std::string& replies) {
  std::string kept;
  for (std::size_t at = 0; at < replies.size();) {
    if (replies.compare(at, 2, "\x1bP") == 0) {
      const std::size_t end = replies.find("\x1b\\", at + 2);
      at = end == std::string::npos ? replies.size() : end + 2;
    } else if (const std::size_t end = mode_report_end(replies, at); end != 0) {
      at = end;
    } else {
      kept += replies[at++];
    }
  }
  return kept;
}

volatile pid_t hang_up_goes_to = -1;

// A hang-up reaches the session leader only; like a shell, it passes it on to its job.
void pass_on_hang_up(int) {
  if (hang_up_goes_to > 0) ::kill(hang_up_goes_to, SIGHUP);
}

// The session leader plays the shell: it makes the program the terminal's foreground job
// (so that job control works as it does for a user), reports its pid, waits for it, and
// ends the way it ended.
// Signals as a program finds them. Done first in the shell, so that the program has them
// from its fork on, when the test may already signal it: one sent before the program's
// exec would otherwise meet what the test run ignores (a shell's background job ignores
// SIGINT and SIGQUIT) and be lost.
void default_signals() {
  for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void run_shell(const SessionOptions& options, int slave, int out, int report) {
  default_signals();
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);  // fatal signals in the tests leave no core files
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  ::signal(SIGTTOU, SIG_IGN);
  int go[2];
  if (::pipe(go) != 0) ::_exit(126);
  const pid_t program = ::fork();
  if (program == 0) {
    default_signals();  // SIGTTOU, which only the shell ignores
    ::setpgid(0, 0);
    char byte;
    ::close(go[1]);
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    exec_program(options, slave, out);
  }
  ::setpgid(program, program);
  ::tcsetpgrp(slave, program);
  hang_up_goes_to = program;
  struct sigaction hang_up {};
  hang_up.sa_handler = pass_on_hang_up;
  ::sigaction(SIGHUP, &hang_up, nullptr);
  ::close(go[0]);
  ::close(go[1]);  // the program may go on
  [[maybe_unused]] ssize_t n = ::write(report, &program, sizeof program);
  ::close(report);
  ::close(slave);
  if (out != slave) ::close(out);
  int status = 0;
  while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal_number);
    ::_exit(128 + signal_number);
  }
  ::_exit(WEXITSTATUS(status));
}

}  // namespace

PtySession::PtySession(SessionOptions options)
    : terminal_(options.rows, options.columns), options_(std::move(options)) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error("openpty failed");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &start_modes_);
  start_flags_ = ::fcntl(slave_, F_GETFL);
  terminal_.set_alt_sends_escape(options_.alt_sends_escape_at_start);
  terminal_.feed(options_.shell_output);
  int out = slave_;
  if (options_.stdout_to_file) {
    char path[] = "/tmp/degcalc-stdout-XXXXXX";
    out = ::mkstemp(path);
    if (out < 0) throw std::runtime_error("mkstemp failed");
    stdout_path_ = path;
  } else if (options_.stdout_null) {
    out = ::open("/dev/null", O_WRONLY);
    if (out < 0) throw std::runtime_error("cannot open /dev/null");
  }
  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(report[0]);
    ::close(master_);  // the shell does not exec: only the test may hold the master side
    run_shell(options_, slave_, out, report[1]);
  }
  ::close(report[1]);
  if (out != slave_) ::close(out);
  if (::read(report[0], &program_pid_, sizeof program_pid_) != sizeof program_pid_)
    throw std::runtime_error("the program did not start");
  ::close(report[0]);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    ::kill(program_pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (!stdout_path_.empty()) ::unlink(stdout_path_.c_str());
}

void PtySession::type(std::string_view keys) { write_all(master_, keys); }

// After a hang-up the master is gone and the poll only waits.
bool PtySession::read_some(int timeout_milliseconds) {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_milliseconds) <= 0 || !(fd.revents & POLLIN)) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, std::size_t(n));
  terminal_.feed(std::string_view(buffer, std::size_t(n)));
  std::string replies = terminal_.take_replies();
  if (!options_.answers_status_requests) replies = without_status_answers(replies);
  if (replies.empty()) return true;
  if (!options_.keys_before_cursor_report.empty()) {
    write_all(master_, options_.keys_before_cursor_report);
    options_.keys_before_cursor_report.clear();
  }
  write_all(master_, replies);
  return true;
}

void PtySession::pump(int milliseconds) {
  const long long deadline = now_ms() + milliseconds;
  for (long long left; (left = deadline - now_ms()) > 0;) read_some(int(left));
}

void PtySession::pump_until_quiet(int quiet_milliseconds, int at_most_milliseconds) {
  const long long deadline = now_ms() + at_most_milliseconds;
  for (long long left; (left = deadline - now_ms()) > 0;)
    if (!read_some(int(std::min<long long>(left, quiet_milliseconds)))) return;
}

bool PtySession::wait_until(const std::function<bool()>& done, int timeout_milliseconds) {
  const long long deadline = now_ms() + timeout_milliseconds;
  while (!done()) {
    const long long left = deadline - now_ms();
    if (left <= 0) return false;
    read_some(int(std::min<long long>(left, 20)));
  }
  return true;
}

bool PtySession::wait_for_text(int row, std::string_view text, int timeout_milliseconds) {
  return wait_until(
      [&] { return terminal_.row_text(row).find(text) != std::string::npos; },
      timeout_milliseconds);
}

bool PtySession::wait_for_text(std::string_view text, int timeout_milliseconds) {
  return wait_until(
      [&] { return terminal_.screen_text().find(text) != std::string::npos; },
      timeout_milliseconds);
}

std::optional<int> PtySession::wait_exit(int timeout_milliseconds) {
  const long long deadline = now_ms() + timeout_milliseconds;
  while (!exited_) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (now_ms() > deadline) return std::nullopt;
    read_some(10);
  }
  while (read_some(30)) {
  }
  return status_;
}

bool PtySession::ended() {
  if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return exited_;
}

void PtySession::send_signal(int signal_number) { ::kill(program_pid_, signal_number); }

bool PtySession::program_stopped() const {
  std::ifstream stat("/proc/" + std::to_string(program_pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end_of_name = line.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < line.size() &&
         line[end_of_name + 2] == 'T';
}

void PtySession::resize(int rows, int columns) {
  terminal_.resize(rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::hang_up() {
  for (int* side : {&slave_, &master_}) {
    if (*side >= 0) ::close(*side);
    *side = -1;
  }
}

termios PtySession::modes_now() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

std::string PtySession::stdout_file() const {
  std::ifstream in(stdout_path_, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

std::string describe_modes(const termios& t) {
  char text[128];
  std::snprintf(text, sizeof text, "iflag %#x oflag %#x cflag %#x lflag %#x VMIN %d VTIME %d",
                t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
  return text;
}

std::string read_to_end(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) bytes.append(chunk, std::size_t(n));
  return bytes;
}

}  // namespace degcalc::terminal_test
