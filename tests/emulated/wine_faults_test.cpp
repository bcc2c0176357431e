// The Windows build under faults that only a Windows program can make, run under wine: pipes
// that another program has put in no-wait mode, as standard input, standard output or both;
// memory that runs out at any point of a run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace degcalc::faults {
namespace {

const std::string launcher = DEGCALC_WINE_LAUNCHER;
const std::string program = DEGCALC_WINDOWS_PROGRAM;
const std::string limited_heap_program = DEGCALC_WINE_LIMITED_HEAP;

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

// Memory that runs out anywhere, start-up included, ends the run as the run reports it: the
// batch with "degcalc: Out of memory" and status 2, the interactive run with the error 7
// report and status 1; never the run-time's abort or a fault. Wine keeps no job memory limit
// (it accepts one and ignores it) and the start of a wine process needs more address space and
// data than any run of the program, so the limit is a heap of a fixed size linked into a copy
// of the program (limited_heap.cpp). A run with no limit tells where the bytes in use reach a
// new most; the limit one below each such figure fails that very allocation first, and a
// limit of none fails the first of all.
struct MemoryCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  bool batch;
};

class MemoryRunsOut : public testing::TestWithParam<MemoryCase> {};

ChildRun with_heap(const MemoryCase& c, const std::string& setting) {
  ChildRequest request;
  request.arguments = c.arguments;
  request.input = c.input;
  request.environment = {setting};
  request.deadline = std::chrono::seconds(30);
  return run_program(limited_heap_program, request);
}

TEST_P(MemoryRunsOut, AtEveryFirstFailureAsTheRunReportsIt) {
  const MemoryCase& c = GetParam();
  const std::string records_path = testing::TempDir() + "degcalc-heap-records-" + c.name;
  const ChildRun whole = with_heap(c, "DEGCALC_HEAP_RECORDS=" + records_path);
  ASSERT_TRUE(whole.exited_with(0)) << whole.describe();
  std::vector<std::size_t> limits{0};
  std::ifstream records(records_path);
  for (std::size_t most = 0; records >> most;) limits.push_back(most - 1);
  std::remove(records_path.c_str());
  ASSERT_GT(limits.size(), 2u) << "the run allocated nothing";

  for (const std::size_t limit : limits) {
    const ChildRun run = with_heap(c, "DEGCALC_HEAP_LIMIT=" + std::to_string(limit));
    const std::string where = "a heap of " + std::to_string(limit) + " bytes: " + run.describe();
    ASSERT_TRUE(run.finished) << where;
    if (run.exited_with(0)) {  // the allocation that failed was not needed
      EXPECT_NE(limit, 0u) << where;
      EXPECT_EQ(run.output, whole.output) << where;
      EXPECT_EQ(run.errors, "") << where;
    } else if (c.batch) {
      EXPECT_TRUE(run.exited_with(2)) << where;
      EXPECT_EQ(run.errors, "degcalc: Out of memory\n") << where;
      EXPECT_TRUE(whole.output.starts_with(run.output)) << where << run.output;
    } else {
      EXPECT_TRUE(run.exited_with(1)) << where;
      EXPECT_EQ(count_of(run.output, "\r\nOut of memory in module DEGCALC1 at address 0B2F:"), 1u) << where << run.output;
      EXPECT_EQ(run.errors, "") << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WineFaults, MemoryRunsOut,
                         testing::Values(MemoryCase{"Batch", {"--batch"}, "45,30\n1,2,3\n", true},
                                         MemoryCase{"Interactive", {}, "45\r\n30\r\n0\r\n\r\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::faults
