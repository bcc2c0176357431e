// The whole program with redirected streams, a four-answer run, against the process floor (a
// trivial C program that reads the same input and writes the same bytes), timed in the same
// loop of spawns, alternating. Checks first that both write the same bytes.
//   redirected_run_bench DEGCALC FLOOR [RUNS]
// Prints one row per figure: name, value, unit, goal.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Each answer ends in CR LF and the last one is empty. 45 degrees 30 minutes 0 seconds is 45 +
// 30/60 = 45.5, the result main looks for before it times anything.
const std::string four_answers = "45\r\n30\r\n0\r\n\r\n";
char path_entry[] = "PATH=/usr/bin:/bin";
// The children get this environment alone, so the caller's variables cannot change a run.
char* environment[] = {path_entry, nullptr};

// The input lives in memory under one descriptor that serves every run. The write leaves its
// offset at the end, so spawn_and_wait has to rewind it.
int input_file() {
  const int fd = memfd_create("four-answers", 0);
  if (fd < 0 || write(fd, four_answers.data(), four_answers.size()) != static_cast<ssize_t>(four_answers.size())) {
    std::perror("input file");
    std::exit(1);
  }
  return fd;
}

// One run: standard input from the file, standard output to `out_fd`; returns its status.
int spawn_and_wait(const std::vector<char*>& argv, int input, int out_fd) {
  // A duplicated descriptor shares its file offset with the child, so the previous run left it
  // where that child stopped reading. Without the rewind the next run would find the input used
  // up.
  lseek(input, 0, SEEK_SET);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // This is the raw wait status: 0 means a normal exit with code 0, while an error exit or a
  // signal gives another value.
  return status;
}

std::string output_of(const std::vector<char*>& argv, int input) {
  char name[] = "/tmp/degcalc-bench-XXXXXX";
  const int out = mkstemp(name);
  // The open descriptor keeps the file alive without its name, so nothing stays in /tmp even if a
  // check below exits.
  unlink(name);
  if (spawn_and_wait(argv, input, out) != 0) {
    std::fprintf(stderr, "%s did not end with status 0\n", argv[0]);
    std::exit(1);
  }
  std::string bytes(static_cast<std::size_t>(lseek(out, 0, SEEK_END)), '\0');
  pread(out, bytes.data(), bytes.size(), 0);
  close(out);
  return bytes;
}

struct Figures {
  double median, mean, p90;
};

// Sorts its own copy and needs at least one sample. With 2000 samples the median is element 1000
// and the 90th percentile element 1800.
Figures figures_of(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double u : us) sum += u;
  return {us[us.size() / 2], sum / static_cast<double>(us.size()), us[us.size() * 9 / 10]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DEGCALC FLOOR [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 2000;
  const int input = input_file();
  std::vector<char*> program{argv[1], nullptr};
  const std::string expected = output_of(program, input);
  if (expected.find(" 45.5 \r\n") == std::string::npos) {
    std::fprintf(stderr, "the program's output lacks the result 45.5\n");
    return 1;
  }
  // argv needs writable characters. floor_program points into this copy, so it must stay unchanged
  // while the floor runs.
  std::string expected_argument = expected;
  std::vector<char*> floor_program{argv[2], expected_argument.data(), nullptr};
  if (output_of(floor_program, input) != expected) {
    std::fprintf(stderr, "the floor does not write the program's bytes\n");
    return 1;
  }
  const int null_out = open("/dev/null", O_WRONLY);
  std::vector<double> program_us, floor_us;
  for (int i = 0; i < runs; ++i) {
    for (int which = 0; which < 2; ++which) {
      const bool program_first = i % 2 == 0;
      // Even rounds run the program first and odd rounds the floor, giving program, floor, floor,
      // program, so neither always gains from going second.
      const bool run_program = (which == 0) == program_first;
      const auto start = Clock::now();
      const int status = spawn_and_wait(run_program ? program : floor_program, input, null_out);
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      if (status != 0) {
        std::fprintf(stderr, "a timed run ended with status %d\n", status);
        return 1;
      }
      (run_program ? program_us : floor_us).push_back(us);
    }
  }
  // The timed runs wrote to /dev/null unseen, so the output is compared once more after them.
  if (output_of(program, input) != expected) {
    std::fprintf(stderr, "the program's output changed between runs\n");
    return 1;
  }
  const Figures p = figures_of(program_us), f = figures_of(floor_us);
  std::printf("redirected run, program, median\t%.0f\tus\t\n", p.median);
  std::printf("redirected run, program, mean\t%.0f\tus\t\n", p.mean);
  std::printf("redirected run, program, 90th percentile\t%.0f\tus\t\n", p.p90);
  std::printf("redirected run, process floor, median\t%.0f\tus\t\n", f.median);
  std::printf("redirected run, process floor, mean\t%.0f\tus\t\n", f.mean);
  const double ratio = p.median / f.median;
  std::printf("redirected run, program / floor (medians)\t%.2f\tx\tat most 1.0: %s\n", ratio,
              ratio <= 1.0 ? "met" : "MISSED");
  std::printf("redirected run, program / floor (means)\t%.2f\tx\t\n", p.mean / f.mean);
  std::printf("redirected run, output bytes\t%zu\tbytes\t\n", expected.size());
  return 0;
}
