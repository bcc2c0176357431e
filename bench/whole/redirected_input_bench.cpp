// How fast the program reads a large redirected answer stream: the four answers with
// megabytes of line feeds (which the line editor passes over) after the first, from a regular
// file (read in blocks) and from a pipe (one byte per read, as a shared pipe needs).
//   redirected_input_bench DEGCALC [MEGABYTES]
// Prints one row per figure: name, value, unit, goal.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
char path_entry[] = "PATH=/usr/bin:/bin";
char* environment[] = {path_entry, nullptr};

// The answer stream as a file of `megabytes` MiB and a little more.
std::string answer_file(int megabytes) {
  const std::string path = "/tmp/degcalc-input-bench";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string first = "45\r\n", rest = "30\r\n0\r\n\r\n", line_feeds(1 << 20, '\n');
  bool written = write(fd, first.data(), first.size()) == static_cast<ssize_t>(first.size());
  for (int i = 0; i < megabytes && written; ++i)
    written = write(fd, line_feeds.data(), line_feeds.size()) == static_cast<ssize_t>(line_feeds.size());
  written = written && write(fd, rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
  close(fd);
  if (!written) {
    std::perror("answer file");
    std::exit(1);
  }
  return path;
}

// One run with standard input from the file itself, or from `cat` through a pipe.
double seconds_of_run(char* program, const std::string& input, bool through_pipe) {
  int pipe_fds[2] = {-1, -1};
  pid_t feeder = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const auto start = Clock::now();
  if (through_pipe) {
    if (pipe(pipe_fds) != 0) std::exit(1);
    posix_spawn_file_actions_t feed;
    posix_spawn_file_actions_init(&feed);
    posix_spawn_file_actions_adddup2(&feed, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&feed, pipe_fds[0]);
    char cat[] = "cat";
    char* cat_argv[] = {cat, const_cast<char*>(input.c_str()), nullptr};
    posix_spawnp(&feeder, "cat", &feed, nullptr, cat_argv, environment);
    posix_spawn_file_actions_destroy(&feed);
    close(pipe_fds[1]);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {program, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environment) != 0) std::exit(1);
  if (through_pipe) close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (feeder > 0) waitpid(feeder, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the run ended with status %d\n", status);
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DEGCALC [MEGABYTES]\n", argv[0]);
    return 2;
  }
  const int megabytes = argc > 2 ? std::atoi(argv[2]) : 64;
  const int piped_megabytes = std::min(megabytes, 4);  // a byte per read: a smaller stream
  double file = 1e300;
  for (int round = 0; round < 3; ++round) file = std::min(file, seconds_of_run(argv[1], answer_file(megabytes), false));
  const double piped = seconds_of_run(argv[1], answer_file(piped_megabytes), true);
  std::remove("/tmp/degcalc-input-bench");
  std::printf("redirected input, %d MiB from a file\t%.1f\tMiB/s\t\n", megabytes, megabytes / file);
  std::printf("redirected input, %d MiB through a pipe (a byte per read)\t%.1f\tMiB/s\t\n", piped_megabytes,
              piped_megabytes / piped);
  return 0;
}
