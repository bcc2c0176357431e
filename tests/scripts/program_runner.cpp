// The child process of the program tests: its streams, its environment, its status.
#include "program_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace degcalc::scripts_test {
namespace {

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::vector<std::string> environment_of(const ProgramRun& run) {
  std::vector<std::string> env = run.environment;
  env.push_back("PATH=/usr/bin:/bin");
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

}  // namespace

ProgramResult run_program(const ProgramRun& run) {
  ::signal(SIGPIPE, SIG_IGN);
  char input_path[] = "/tmp/degcalc-scripts-XXXXXX";
  int input = -1, input_pipe[2] = {-1, -1}, out[2], err[2];
  if (run.input_from_pipe) {
    if (::pipe(input_pipe) != 0) throw std::runtime_error("pipe");
  } else if (run.input_descriptor >= 0) {
    input = ::dup(run.input_descriptor);  // the same open file, its offset shared
  } else {
    input = ::mkstemp(input_path);
    ::unlink(input_path);
    write_all(input, run.input);
    ::lseek(input, 0, SEEK_SET);
  }
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> env = environment_of(run);
  std::vector<std::string> words = run.arguments;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();  // no controlling terminal
    ::dup2(run.input_from_pipe ? input_pipe[0] : input, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    std::vector<char*> envp, argv{const_cast<char*>(DEGCALC_BINARY)};
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execve(DEGCALC_BINARY, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (input >= 0) ::close(input);
  if (run.input_from_pipe) {
    ::close(input_pipe[0]);
    ::fcntl(input_pipe[1], F_SETFL, O_NONBLOCK);
  }
  ProgramResult result;
  std::size_t fed = 0;
  int feed = run.input_from_pipe ? input_pipe[1] : -1;
  if (feed >= 0 && run.input.empty()) ::close(std::exchange(feed, -1));
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}, {feed, POLLOUT, 0}};
    if (::poll(fds, 3, 20000) <= 0) {
      ::kill(child, SIGKILL);  // the deadline
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(n));
      else (i == 0 ? out_open : err_open) = false;
    }
    if (feed >= 0 && (fds[2].revents & (POLLOUT | POLLERR))) {
      const ssize_t n = ::write(feed, run.input.data() + fed, run.input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 || fed == run.input.size()) ::close(std::exchange(feed, -1));
    }
  }
  if (feed >= 0) ::close(feed);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace degcalc::scripts_test
