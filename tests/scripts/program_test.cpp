// The real program as scripts use it: the batch mode against interactive redirected runs of
// the same answers, its error lines, files and line ends; --help and --version; command lines
// that are ignored or refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.hpp"

namespace degcalc::scripts_test {
namespace {

const std::string result_label = "          Degr\x82" "es......";

// The result an interactive redirected run shows for three answers: its number text without
// the sign position's blank and the blank after it, or "ERROR: Overflow" for its report.
std::string interactive_result(const std::string& d, const std::string& m, const std::string& s, bool software) {
  ProgramRun run;
  run.input = d + "\r\n" + m + "\r\n" + s + "\r\n\r\n";
  if (software) run.environment = {"NO87="};
  const ProgramResult r = run_program(run);
  if (r.output.find("\r\nOverflow in module DEGCALC1") != std::string::npos && r.status == 1) return "ERROR: Overflow";
  const std::size_t at = r.output.find(result_label);
  if (at == std::string::npos || r.status != 0) return "no result (status " + std::to_string(r.status) + ")";
  const std::size_t start = at + result_label.size() + (r.output[at + result_label.size()] == ' ' ? 1 : 0);
  const std::size_t end = r.output.find(" \r\n", start);
  return r.output.substr(start, end - start);
}

// An answer in one of the forms users type, from the field reader's whole syntax.
std::string random_answer(std::mt19937& random) {
  // Each answer is accepted on its own (an answer beyond the Single range would be asked
  // again); only the formula may overflow, with degrees near the top of the range.
  static const char* const near_the_top[] = {"3.40282E+38", "3.4028E38", "-3.402823e38", "2.9E+38"};
  std::uniform_int_distribution<int> form(0, 9), small(-400, 400), digit(0, 9), exponent(-50, 37);
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += char('0' + digit(random));
    return d;
  };
  switch (form(random)) {
    case 0: return std::to_string(small(random));
    case 1: return std::to_string(small(random)) + "." + digits(1 + digit(random));
    case 2: return "-." + digits(1 + digit(random) % 8);
    case 3: return digits(1) + "." + digits(6) + "E" + std::to_string(exponent(random));
    case 4: return near_the_top[digit(random) % 4];
    case 5: return " " + digits(2) + " " + digits(1) + " ";
    case 6: return "&H" + std::to_string(digit(random)) + "F";
    case 7: return "";
    case 8: return "+" + digits(12) + "D-" + std::to_string(digit(random));
    default: return std::to_string(small(random)) + "!";
  }
}

class Agreement : public testing::TestWithParam<bool> {};

// Seeded random answers: each batch line is what an interactive run shows for them.
TEST_P(Agreement, BatchLineIsTheInteractiveResult) {
  const bool software = GetParam();
  std::mt19937 random(software ? 4242 : 1717);
  constexpr int angles = 150;
  std::vector<std::string> expected;
  ProgramRun batch;
  batch.arguments = {"--batch"};
  if (software) batch.environment = {"NO87=soft"};
  for (int i = 0; i < angles; ++i) {
    const std::string d = random_answer(random), m = random_answer(random), s = random_answer(random);
    batch.input += d + "," + m + "," + s + (i % 2 ? "\r\n" : "\n");
    expected.push_back(interactive_result(d, m, s, software) + "\n");
  }
  const ProgramResult r = run_program(batch);
  std::vector<std::string> lines;
  for (std::size_t at = 0, lf; (lf = r.output.find('\n', at)) != std::string::npos; at = lf + 1)
    lines.push_back(r.output.substr(at, lf + 1 - at));
  ASSERT_EQ(lines.size(), expected.size()) << r.output;
  bool any_error = false;
  std::istringstream inputs(batch.input);
  std::string input;
  for (int i = 0; i < angles; ++i) {
    std::getline(inputs, input);
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1 << ": " << input;
    any_error = any_error || expected[i].starts_with("ERROR");
  }
  EXPECT_EQ(r.status, any_error ? 1 : 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output.find("soft"), std::string::npos) << "the NO87 text is not written";
}

INSTANTIATE_TEST_SUITE_P(Units, Agreement, testing::Bool(),
                         [](const auto& info) { return info.param ? "software" : "hardware"; });

TEST(BatchProgram, ErrorLinesAndLineEnds) {
  ProgramRun run;
  run.arguments = {"--batch"};
  run.input = "45,30\r\n1E39\n3.4E38,3.4E38\r\n12.5%\nabc\n1,2,3,4\n\n10,20,30";
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.output,
            "45.5\nERROR: Overflow\nERROR: Overflow\nERROR: Type mismatch\nERROR: Redo from start\n"
            "ERROR: Redo from start\n0\n10.34167\n");
  EXPECT_EQ(r.status, 1);
}

TEST(BatchProgram, FilesThatCannotBeReadAreReportedOnStandardError) {
  char path[] = "/tmp/degcalc-batch-file-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_EQ(::write(fd, "1,30\n", 5), 5);
  ::close(fd);
  ProgramRun run;
  run.arguments = {"--batch", "/nonexistent/angles", path, "/", "-"};
  run.input = "2\n";
  const ProgramResult r = run_program(run);
  ::unlink(path);
  EXPECT_EQ(r.output, "1.5\n2\n");
  EXPECT_EQ(r.errors, "degcalc: /nonexistent/angles: No such file or directory\ndegcalc: /: Is a directory\n");
  EXPECT_EQ(r.status, 2);
}

TEST(BatchProgram, PipeFedLineByLineGetsEachResultAtOnce) {
  int to[2], from[2];
  ASSERT_EQ(::pipe(to), 0);
  ASSERT_EQ(::pipe(from), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::dup2(to[0], 0);
    ::dup2(from[1], 1);
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    char* argv[] = {const_cast<char*>(DEGCALC_BINARY), const_cast<char*>("--batch"), nullptr};
    char path_entry[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path_entry, nullptr};
    ::execve(DEGCALC_BINARY, argv, envp);
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  for (const auto& [line, result] : {std::pair{"45,30\n", "45.5\n"}, {"10,20,30\n", "10.34167\n"}, {"x\n", "ERROR: Redo from start\n"}}) {
    ASSERT_EQ(::write(to[1], line, std::strlen(line)), static_cast<ssize_t>(std::strlen(line)));
    std::string got;
    while (got.size() < std::strlen(result)) {
      pollfd p{from[0], POLLIN, 0};
      ASSERT_EQ(::poll(&p, 1, 5000), 1) << "no result for " << line << " while the pipe stays open";
      char buffer[64];
      const ssize_t n = ::read(from[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, result);
  }
  ::close(to[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(from[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// Every option and every status of the program, in both help forms.
TEST(CommandLine, HelpTellsTheOptionsAndStatuses) {
  for (const char* option : {"--help", "-h"}) {
    ProgramRun run;
    run.arguments = {option};
    const ProgramResult r = run_program(run);
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.errors, "") << option;
    EXPECT_TRUE(r.output.starts_with("Usage: degcalc\n")) << r.output;
    for (const char* topic :
         {"--batch [FILE...]", "  --batch ", "--geo [--places N] [FILE...]", "  --geo ", "  --places N ",
          "-73,58,56", "40 26 46", "  -h, --help ", "  --version ", "  --  ", "redirected",
          "Exit status", "0 a normal end", "1 a run-time error", "2 the command line was refused",
          "standard output could not be written", "130", "141", "255", "NO87", "Ctrl-C"})
      EXPECT_NE(r.output.find(topic), std::string::npos) << option << " lacks " << topic;
  }
}

TEST(CommandLine, VersionIsTheProjectVersion) {
  ProgramRun run;
  run.arguments = {"--version"};
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.output, "degcalc " DEGCALC_PROJECT_VERSION "\n");
  EXPECT_EQ(r.status, 0);
}

// A help or version text that cannot be written is a failure, reported as the batch reports it.
TEST(CommandLine, FailedWriteOfHelpIsStatusTwo) {
  for (const char* option : {"--help", "--version"}) {
    const std::string command = std::string("'") + DEGCALC_BINARY + "' " + option +
                                " > /dev/full 2> /dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << option << ": wait status " << status;
  }
}

// Operands without --batch are ignored: the interactive run reads its four answers.
TEST(CommandLine, OperandsAreIgnoredOutsideBatchMode) {
  const std::vector<std::vector<std::string>> command_lines = {
      {"angles.txt"}, {"-"}, {"--", "-x"}, {"--", "--batch"}, {"north.txt", "south.txt"}};
  for (const auto& arguments : command_lines) {
    ProgramRun run;
    run.arguments = arguments;
    run.input = "45\r\n30\r\n0\r\n\r\n";
    const ProgramResult r = run_program(run);
    EXPECT_NE(r.output.find(result_label + " 45.5 \r\n"), std::string::npos) << arguments.back();
    EXPECT_EQ(r.status, 0) << arguments.back();
    EXPECT_EQ(r.errors, "") << arguments.back();
  }
}

// A refused command line writes its message and the usage that --help starts with, reads no
// answer and writes nothing to standard output.
TEST(CommandLine, RefusalIsOneLineAndTheUsage) {
  ProgramRun help;
  help.arguments = {"--help"};
  const std::string help_text = run_program(help).output;
  const std::string usage = help_text.substr(0, help_text.find("\n\n") + 1);
  ASSERT_TRUE(usage.starts_with("Usage: degcalc\n")) << usage;
  const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
      {{"-V"}, "unknown option '-V'"},
      {{"--batch=f"}, "option '--batch' takes no value"},
      {{"-b", "f"}, "unknown option '-b'"},
      {{"--batch", "--", "x", "--"}, ""},  // not refused: the second "--" is a file
  };
  for (const auto& [arguments, message] : refusals) {
    ProgramRun run;
    run.arguments = arguments;
    run.input = "45\r\n30\r\n0\r\n\r\n";
    const ProgramResult r = run_program(run);
    if (message.empty()) {
      EXPECT_EQ(r.errors, "degcalc: x: No such file or directory\ndegcalc: --: No such file or directory\n");
      continue;
    }
    EXPECT_EQ(r.errors, "degcalc: " + message + "\n" + usage) << arguments[0];
    EXPECT_EQ(r.output, "") << arguments[0];
    EXPECT_EQ(r.status, 2) << arguments[0];
  }
}

}  // namespace
}  // namespace degcalc::scripts_test
