// Runs that must leave the terminal alone, in a pseudo-terminal that is the controlling
// terminal: both standard streams redirected, --help, --version and the batch mode. The
// terminal receives no byte at all and keeps its modes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace degcalc::scripts_test {
namespace {

using terminal_test::PtySession;
using terminal_test::SessionOptions;

struct Untouched {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;           // in a file on standard input; empty: the terminal is standard input
  std::string expected_output;  // found in the file on standard output
};
void PrintTo(const Untouched& c, std::ostream* os) { *os << c.name; }

class TerminalLeftAlone : public testing::TestWithParam<Untouched> {};

TEST_P(TerminalLeftAlone, ReceivesNoByte) {
  const Untouched& c = GetParam();
  char input_path[] = "/tmp/degcalc-untouched-XXXXXX";
  SessionOptions options;
  options.program = DEGCALC_BINARY;
  options.shell_output = "$ seq 1 5; degcalc < answers.txt > out.txt\r\n1\r\n2\r\n3\r\n4\r\n5\r\n";
  options.stdout_to_file = true;
  options.arguments = c.arguments;
  if (!c.input.empty()) {
    const int fd = ::mkstemp(input_path);
    ASSERT_EQ(::write(fd, c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    ::close(fd);
    options.stdin_file = input_path;
  }
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) options.environment.push_back(std::string(name) + "=" + value);
  PtySession session(options);
  const std::optional<int> status = session.wait_exit(10000);
  if (!c.input.empty()) ::unlink(input_path);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(session.output(), "") << "bytes reached the terminal";
  EXPECT_TRUE(terminal_test::same_modes(session.modes_at_start(), session.modes_now()));
  EXPECT_EQ(session.terminal().row_text(6), "5") << "the shell's lines stay on the screen";
  EXPECT_NE(session.stdout_file().find(c.expected_output), std::string::npos) << session.stdout_file();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TerminalLeftAlone,
    testing::Values(
        Untouched{"BothStreamsRedirected", {}, "45\r\n30\r\n0\r\n\r\n", "Degr\x82" "es...... 45.5 \r\n"},
        Untouched{"BothStreamsRedirectedWithABell", {}, "4\a5\r\n30\r\n0\r\n\r\n", "\a45\r\n"},
        Untouched{"Help", {"--help"}, "", "Usage: degcalc\n"},
        Untouched{"Version", {"--version"}, "", "degcalc "},
        Untouched{"Batch", {"--batch"}, "45,30\n", "45.5\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::scripts_test
