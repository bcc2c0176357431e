// The Windows build under faults that only a Windows program can make, run under wine: pipes
// that another program has put in no-wait mode, as standard input, standard output or both.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "child_process.hpp"

namespace degcalc::faults {
namespace {

const std::string launcher = DEGCALC_WINE_LAUNCHER;
const std::string program = DEGCALC_WINDOWS_PROGRAM;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

ChildRun launched(const std::vector<std::string>& launcher_options, const std::vector<std::string>& arguments,
                  const std::string& input) {
  ChildRequest request;
  request.arguments = launcher_options;
  request.arguments.push_back(program);
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.input = input;
  request.deadline = std::chrono::seconds(60);
  return run_program(launcher, request);
}

// A no-wait pipe, empty or full, is waited out as a blocking one: the same bytes and status
// as through blocking pipes, every line answered. The launcher feeds and reads slowly, so the
// program meets both many times over.
struct NoWaitCase {
  const char* name;
  std::vector<std::string> options;  // which of the program's pipes are in no-wait mode
  std::vector<std::string> arguments;
  std::string line;      // the input, this many times
  std::string line_out;  // written once for each
  std::size_t lines;
};

class NoWaitPipes : public testing::TestWithParam<NoWaitCase> {};

TEST_P(NoWaitPipes, AreWaitedOutAsBlockingOnes) {
  const NoWaitCase& c = GetParam();
  std::string input;
  for (std::size_t i = 0; i < c.lines; ++i) input += c.line;
  if (c.arguments.empty()) input += "45\r\n30\r\n0\r\n\r\n";
  const ChildRun blocking = launched({}, c.arguments, input);
  ASSERT_TRUE(blocking.exited_with(0)) << blocking.describe();
  ASSERT_EQ(count_of(blocking.output, c.line_out), c.lines);

  const ChildRun run = launched(c.options, c.arguments, input);
  EXPECT_TRUE(run.exited_with(0)) << run.describe();
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(count_of(run.output, c.line_out), c.lines);
  EXPECT_TRUE(run.output == blocking.output) << run.output.size() << " bytes, through blocking pipes "
                                             << blocking.output.size();
}

const std::vector<std::string> batch{"--batch"};
const std::vector<std::string> input_only{"--nowait-input"}, output_only{"--nowait-output"},
    both{"--nowait-input", "--nowait-output"};
INSTANTIATE_TEST_SUITE_P(
    WineFaults, NoWaitPipes,
    testing::Values(NoWaitCase{"BatchInput", input_only, batch, "45,30\n", "45.5\n", 20000},
                    NoWaitCase{"BatchOutput", output_only, batch, "45,30\n", "45.5\n", 20000},
                    NoWaitCase{"BatchBoth", both, batch, "45,30\n", "45.5\n", 20000},
                    NoWaitCase{"InteractiveInput", input_only, {}, "x\r\n", "Redo from start\r\n", 3000},
                    NoWaitCase{"InteractiveOutput", output_only, {}, "x\r\n", "Redo from start\r\n", 3000},
                    NoWaitCase{"InteractiveBoth", both, {}, "x\r\n", "Redo from start\r\n", 3000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::faults
