// The chaos harness as a command: many seeded runs of the real program in pseudo-terminals,
// on several workers, with a summary (runs, terminals, endings) and every failing run's seed,
// plan and trace. Status 0 when every run held, 1 when one failed, 2 for a bad command line.
//
//   degcalc_chaos [--program PATH] [--first SEED] [--runs N] [--seconds S] [--jobs J]
//                 [--steps N] [--seed SEED]
//
// --runs N: seeds FIRST to FIRST+N-1 (default 100); --seconds S: as many as fit in S seconds
// (with --runs, whichever ends first); --jobs J: J workers (default 4); --steps N: at most N
// steps a run (default 40); --seed SEED: that one run, its plan and trace printed.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "chaos_plan.hpp"
#include "chaos_run.hpp"

namespace chaos = degcalc::terminal_test::chaos;

namespace {

struct Settings {
  std::string program = DEGCALC_BINARY;
  unsigned long long first = 1;
  long long runs = -1;
  long long seconds = -1;
  int jobs = 4;
  int steps = 40;
  long long one_seed = -1;
};

bool read_settings(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--program") s.program = value;
    else if (option == "--first") s.first = std::strtoull(value, nullptr, 10);
    else if (option == "--runs") s.runs = std::atoll(value);
    else if (option == "--seconds") s.seconds = std::atoll(value);
    else if (option == "--jobs") s.jobs = std::max(1, std::atoi(value));
    else if (option == "--steps") s.steps = std::max(2, std::atoi(value));
    else if (option == "--seed") s.one_seed = std::atoll(value);
    else return false;
  }
  if (s.runs < 0 && s.seconds < 0) s.runs = 100;
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A worker's record of one run: the seed, the terminal, the ending, then (for a failing run)
// the report. Sent as its length on a line, then its bytes.
std::string record(const chaos::Plan& plan, const chaos::Outcome& outcome) {
  std::string text = std::to_string(plan.seed) + "\t" + (plan.term.empty() ? "(none)" : plan.term) + "\t" +
                     outcome.ending + (outcome.restore_discarded ? "\t+" : "\t") + "\n";
  if (outcome.passed()) return text;
  text += "FAIL " + chaos::describe(plan) + "\n";
  for (const std::string& fault : outcome.faults) text += "  fault: " + fault + "\n";
  text += "  trace:" + outcome.trace + "\n";
  return text;
}

void send(int fd, const std::string& text) {
  std::string framed = std::to_string(text.size()) + "\n" + text;
  for (std::size_t at = 0; at < framed.size();) {
    const ssize_t n = ::write(fd, framed.data() + at, framed.size() - at);
    if (n <= 0) return;
    at += std::size_t(n);
  }
}

[[noreturn]] void work(const Settings& s, int worker, int out, std::chrono::steady_clock::time_point start) {
  for (long long n = worker;; n += s.jobs) {
    if (s.runs >= 0 && n >= s.runs) break;
    if (s.seconds >= 0 && seconds_since(start) >= double(s.seconds)) break;
    const chaos::Plan plan = chaos::draw_plan(s.first + static_cast<unsigned long long>(n), s.steps);
    send(out, record(plan, chaos::run_plan(plan, s.program)));
  }
  ::_exit(0);
}

struct Tally {
  long long runs = 0;
  long long failed = 0;
  long long restores_discarded = 0;  // by the line discipline, after a signal key
  std::map<std::string, long long> terms, endings;
  std::vector<unsigned long long> failed_seeds;

  void take(const std::string& text) {
    const std::size_t tab1 = text.find('\t'), tab2 = text.find('\t', tab1 + 1), tab3 = text.find('\t', tab2 + 1),
                      end = text.find('\n');
    ++runs;
    ++terms[text.substr(tab1 + 1, tab2 - tab1 - 1)];
    ++endings[text.substr(tab2 + 1, tab3 - tab2 - 1)];
    if (text[tab3 + 1] == '+') ++restores_discarded;
    if (end + 1 < text.size()) {
      ++failed;
      failed_seeds.push_back(std::strtoull(text.c_str(), nullptr, 10));
      std::fputs(text.c_str() + end + 1, stdout);
      std::fflush(stdout);
    }
  }

  void print(double seconds, int jobs) const {
    std::printf("chaos: %lld runs, %lld failed, %.0f s on %d workers\n", runs, failed, seconds, jobs);
    std::printf("  TERM:");
    for (const auto& [term, count] : terms) std::printf(" %s %lld,", term.c_str(), count);
    std::printf("\n  endings:");
    for (const auto& [ending, count] : endings) std::printf(" %s %lld,", ending.c_str(), count);
    std::printf("\n  restore bytes thrown away by the line discipline's flush: %lld runs\n", restores_discarded);
    if (!failed_seeds.empty()) {
      std::printf("  failed seeds:");
      for (unsigned long long seed : failed_seeds) std::printf(" %llu", seed);
      std::printf("\n");
    }
  }
};

// Reads the framed records of every worker until all have finished.
void collect(std::vector<int>& pipes, Tally& tally) {
  std::vector<std::string> pending(pipes.size());
  for (std::size_t open = pipes.size(); open > 0;) {
    std::vector<pollfd> fds;
    for (int fd : pipes) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (pipes[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[8192];
      const ssize_t n = ::read(pipes[i], buffer, sizeof buffer);
      if (n <= 0) {
        ::close(pipes[i]);
        pipes[i] = -1;
        --open;
        continue;
      }
      std::string& p = pending[i];
      p.append(buffer, std::size_t(n));
      for (std::size_t line; (line = p.find('\n')) != std::string::npos;) {
        const std::size_t length = std::strtoull(p.c_str(), nullptr, 10);
        if (p.size() < line + 1 + length) break;
        tally.take(p.substr(line + 1, length));
        p.erase(0, line + 1 + length);
      }
    }
  }
}

int replay(const Settings& s) {
  const chaos::Plan plan = chaos::draw_plan(static_cast<unsigned long long>(s.one_seed), s.steps);
  std::printf("%s\n", chaos::describe(plan).c_str());
  const chaos::Outcome outcome = chaos::run_plan(plan, s.program);
  std::printf("trace:%s\nending: %s\n", outcome.trace.c_str(), outcome.ending.c_str());
  for (const std::string& fault : outcome.faults) std::printf("fault: %s\n", fault.c_str());
  return outcome.passed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!read_settings(argc, argv, s)) {
    std::fprintf(stderr, "usage: degcalc_chaos [--program PATH] [--first SEED] [--runs N] [--seconds S] "
                         "[--jobs J] [--steps N] [--seed SEED]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  if (s.one_seed >= 0) return replay(s);
  const auto start = std::chrono::steady_clock::now();
  std::vector<int> pipes;
  for (int worker = 0; worker < s.jobs; ++worker) {
    int p[2];
    if (::pipe(p) != 0) return 2;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(p[0]);
      for (int fd : pipes) ::close(fd);
      work(s, worker, p[1], start);
    }
    ::close(p[1]);
    pipes.push_back(p[0]);
  }
  Tally tally;
  collect(pipes, tally);
  while (::wait(nullptr) > 0) {
  }
  tally.print(seconds_since(start), s.jobs);
  return tally.failed == 0 && tally.runs > 0 ? 0 : 1;
}
