// Spawning the program with prepared standard streams, and collecting what it wrote.
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace degcalc::faults {
namespace {

using Clock = std::chrono::steady_clock;

// Reports errno as it stands, so call it straight after the failing call, before anything else can
// change errno.
[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// Holds the input in an anonymous in-memory file. write() may take only part, so the loop goes on
// from what is done. The offset must then go back to 0: the child shares it and would otherwise
// start at end of file.
int input_file(const std::string& bytes) {
  const int fd = ::memfd_create("degcalc-input", 0);
  if (fd < 0) fail("memfd_create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) fail("write input file");
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// Both ends are close-on-exec, so the child's copies of the test's ends vanish at execve. Without
// that the child would hold a writer of its own input pipe and never see its end. There is no
// destructor: whoever takes the ends closes them.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
    read = fds[0];
    write = fds[1];
  }
};

// Setting -1 makes a second call harmless and tells exchange() that this stream is done.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Everything the child needs, prepared before fork: after it only async-signal-safe calls.
struct Plan {
  int stdin_fd = -1;   // -1: leave descriptor 0 closed
  int stdout_fd = -1;  // -1: leave descriptor 1 closed
  int stderr_fd = -1;
  rlim_t file_size = RLIM_INFINITY;  // RLIMIT_FSIZE, when not infinite
  rlim_t address_space = 0;   // RLIMIT_AS, when not 0
  std::vector<char*> argv, envp;
};

// Runs in the forked child and never returns: if execve fails, the child ends with status 127.
[[noreturn]] void become_program(const Plan& plan) {
  ::setsid();
  // Ignored signals stay ignored across execve, and run_program() ignores SIGPIPE. Without this
  // reset the program would inherit that. The calls for SIGKILL and SIGSTOP fail, which does not
  // matter.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Move the chosen descriptors out of the way first, then into place.
  const int in = plan.stdin_fd >= 0 ? ::fcntl(plan.stdin_fd, F_DUPFD, 10) : -1;
  const int out = plan.stdout_fd >= 0 ? ::fcntl(plan.stdout_fd, F_DUPFD, 10) : -1;
  const int err = ::fcntl(plan.stderr_fd, F_DUPFD, 10);
  ::close(0);
  ::close(1);
  ::close(2);
  // A stream planned as -1 has no copy here, so its descriptor stays closed.
  if (in >= 0) ::dup2(in, 0);
  if (out >= 0) ::dup2(out, 1);
  ::dup2(err, 2);
  // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again.
  if (plan.file_size != RLIM_INFINITY) {
    const rlimit limit{plan.file_size, plan.file_size};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (plan.address_space != 0) {
    const rlimit tight{plan.address_space, plan.address_space};
    ::setrlimit(RLIMIT_AS, &tight);
  }
  ::execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  ::_exit(127);
}

// Feeds the input pipe and drains the output pipes until the child closes them or time runs
// out.
void exchange(int& feed, const ChildRequest& request, int& out, int& err, ChildRun& run, Clock::time_point deadline) {
  const std::string& input = request.input;
  std::size_t fed = 0;
  char buffer[65536];
  if (request.pause.count() > 0) std::this_thread::sleep_for(request.pause);
  while (feed >= 0 || out >= 0 || err >= 0) {
    // Rounded down to whole milliseconds: with 0.4 ms left this is 0 and the exchange ends.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    // poll() skips negative descriptors and leaves their revents 0, so closed streams need no
    // special case. After EINTR, revents are still 0 and the loop simply starts over.
    pollfd fds[3] = {{feed, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
    if (::poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) fail("poll");
    if (feed >= 0 && fds[0].revents) {
      const std::size_t piece = std::min(input.size() - fed, request.feed_piece);
      // With empty input n is 0, so the pipe is closed at once and the child reads end of input.
      const ssize_t n = fed < input.size() ? ::write(feed, input.data() + fed, piece) : 0;
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 && errno == EAGAIN) continue;  // the pipe is full: read the child's output meanwhile
      // Closing the pipe is what gives the child its end of input. An error such as EPIPE, when
      // the child has stopped reading, also ends the feeding but not the run.
      if (n <= 0 || fed == input.size()) close_fd(feed);
      else if (request.pause.count() > 0) std::this_thread::sleep_for(request.pause);
    }
    int* readers[2] = {&out, &err};
    std::string* sinks[2] = {&run.output, &run.errors};
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not only POLLIN: a hang-up without data must reach read(), whose 0 then
      // closes the stream.
      if (*readers[i] < 0 || !fds[i + 1].revents) continue;
      const ssize_t n = ::read(*readers[i], buffer, sizeof buffer);
      if (n > 0) sinks[i]->append(buffer, static_cast<std::size_t>(n));
      else close_fd(*readers[i]);
      // Keeps the text up to and including the first newline: for "ab\r\ncd" line_end is 3 and 4
      // bytes stay. Closing the reading end then makes the child's later writes fail.
      const std::size_t line_end = run.output.find('\n');
      if (i == 0 && request.out == StdoutKind::first_line && line_end != std::string::npos) {
        run.output.resize(line_end + 1);
        close_fd(out);
      }
    }
  }
}

// Asks for the child before looking at the clock, so one that has already ended counts as finished
// even when exchange() used up the time.
bool reap(pid_t pid, ChildRun& run, Clock::time_point deadline) {
  for (;;) {
    const pid_t done = ::waitpid(pid, &run.wait_status, WNOHANG);
    if (done == pid) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

bool ChildRun::exited_with(int status) const {
  // finished is needed too: the initial wait_status of 0 would decode as a normal exit with status
  // 0.
  return finished && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == status;
}

std::string ChildRun::describe() const {
  std::string d;
  if (!finished) d = "killed at the deadline";
  else if (WIFEXITED(wait_status)) d = "exit status " + std::to_string(WEXITSTATUS(wait_status));
  else if (WIFSIGNALED(wait_status)) d = std::string("killed by signal ") + ::strsignal(WTERMSIG(wait_status));
  if (!errors.empty()) d += "; standard error:\n" + errors.substr(0, 4000);
  return d;
}

std::vector<std::string> clean_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env{"PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  // Appended without replacing: an extra PATH entry stands beside the first one.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

ChildRun run_program(const std::string& binary, const ChildRequest& request) {
  ::signal(SIGPIPE, SIG_IGN);  // the test itself writes into pipes the child may have left
  ChildRun run;
  Plan plan;
  int feed = -1, out = -1, err = -1;
  switch (request.in) {
    case StdinKind::file: plan.stdin_fd = input_file(request.input); break;
    case StdinKind::pipe: {
      Pipe p;
      plan.stdin_fd = p.read;
      feed = p.write;
      // Partial writes: a write of more than the pipe has room for would otherwise wait for
      // a child that waits for its output to be read.
      ::fcntl(feed, F_SETFL, ::fcntl(feed, F_GETFL) | O_NONBLOCK);
      break;
    }
    case StdinKind::closed: break;
    case StdinKind::null: plan.stdin_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); break;
    // A duplicate shares the file offset with the test's descriptor, and closing it after the fork
    // leaves the test's own open.
    case StdinKind::shared: plan.stdin_fd = ::fcntl(request.input_descriptor, F_DUPFD_CLOEXEC, 0); break;
  }
  switch (request.out) {
    case StdoutKind::captured:
    case StdoutKind::first_line: {
      Pipe p;
      plan.stdout_fd = p.write;
      out = p.read;
      break;
    }
    case StdoutKind::full: plan.stdout_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC); break;
    case StdoutKind::closed_pipe: {
      Pipe p;
      ::close(p.read);
      // With the reading end closed before the fork, no reader is left in either process.
      plan.stdout_fd = p.write;
      break;
    }
    case StdoutKind::null: plan.stdout_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC); break;
    case StdoutKind::size_limited:
      plan.stdout_fd = ::memfd_create("degcalc-output", MFD_CLOEXEC);
      plan.file_size = 0;
      break;
    case StdoutKind::closed: break;
    case StdoutKind::shared: plan.stdout_fd = ::fcntl(request.output_descriptor, F_DUPFD_CLOEXEC, 0); break;
  }
  // On the child's ends only; the test's own ends stay blocking.
  if (request.non_blocking)
    for (int fd : {feed >= 0 ? plan.stdin_fd : -1, out >= 0 ? plan.stdout_fd : -1})
      if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  plan.address_space = request.address_space;
  // Comes after the switch, so an explicit limit replaces the 0 of size_limited.
  if (request.file_size_limit) plan.file_size = *request.file_size_limit;
  Pipe error_pipe;
  plan.stderr_fd = error_pipe.write;
  err = error_pipe.read;

  std::vector<std::string> env = clean_environment(request.environment);
  // argv and envp hold pointers into program, words and env, so these must stay alive and
  // unchanged until the fork.
  std::string program = binary;
  std::vector<std::string> words = request.arguments;
  plan.argv = {program.data()};
  for (std::string& w : words) plan.argv.push_back(w.data());
  plan.argv.push_back(nullptr);
  for (std::string& e : env) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) become_program(plan);
  // The test must drop its copies of the child's ends: while it held a writing end, exchange()
  // would never read end of file from that pipe.
  for (int fd : {plan.stdin_fd, plan.stdout_fd, plan.stderr_fd})
    if (fd >= 0) ::close(fd);

  // One deadline covers both the exchange and the wait for the exit.
  const auto deadline = Clock::now() + request.deadline;
  exchange(feed, request, out, err, run, deadline);
  run.finished = reap(pid, run, deadline);
  if (!run.finished) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &run.wait_status, 0);
  }
  // exchange() may return at the deadline with streams still open.
  for (int* fd : {&feed, &out, &err}) close_fd(*fd);
  return run;
}

}  // namespace degcalc::faults
