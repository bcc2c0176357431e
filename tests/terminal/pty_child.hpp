// Checks of process-wide parts (the terminal guard, the keyboard with its signals and limits)
// run in a child process of their own, on a pseudo-terminal of their own; the child's verdict
// comes back on a pipe.
#pragma once
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "pty_session.hpp"

namespace degcalc::terminal_test {

// The child's check, given both sides of its pseudo-terminal: an empty text when it holds,
// else what went wrong.
using ChildCheck = std::function<std::string(int master, int terminal)>;

// Runs `check` in a child on a fresh pseudo-terminal. `after` then looks at the terminal and
// at how the child ended.
inline void in_child(const ChildCheck& check, const std::function<void(int terminal, int status)>& after = {}) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  int verdict[2];
  ASSERT_EQ(::pipe(verdict), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(verdict[0]);
    const std::string problem = check(master, terminal);
    [[maybe_unused]] const ssize_t n = ::write(verdict[1], problem.data(), problem.size());
    ::_exit(problem.empty() ? 0 : 1);
  }
  ::close(verdict[1]);
  const std::string problem = read_to_end(verdict[0]);
  ::close(verdict[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(problem, "");
  if (after) after(terminal, status);
  ::close(master);
  ::close(terminal);
}

}  // namespace degcalc::terminal_test
