// The real program with redirected streams that fail or misbehave: output nobody can take,
// no standard input at all, a huge line, and seeded random bytes. Each run has a deadline,
// and every one must end by itself with the status of its ending.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace degcalc::faults {
namespace {

const std::string binary = DEGCALC_BINARY;
const std::string four_answers = "45\r\n30\r\n0\r\n\r\n";
const std::string past_end_report = "Input past end of file in module DEGCALC1 at address 0B2F:";

std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Failed writes are ignored: the run goes on to its normal end.
struct UnwritableOutput {
  const char* name;
  StdoutKind out;
  StdinKind in;
};

class UnwritableOutputTest : public ::testing::TestWithParam<UnwritableOutput> {};

TEST_P(UnwritableOutputTest, RunEndsNormallyWithStatusZero) {
  ChildRequest request;
  request.input = four_answers;
  request.in = GetParam().in;
  request.out = GetParam().out;
  const ChildRun run = run_program(binary, request);
  EXPECT_TRUE(run.exited_with(0)) << run.describe();
  EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableOutputTest,
    ::testing::Values(UnwritableOutput{"DevFull", StdoutKind::full, StdinKind::file},
                      UnwritableOutput{"DevFullFromPipe", StdoutKind::full, StdinKind::pipe},
                      UnwritableOutput{"ClosedPipe", StdoutKind::closed_pipe, StdinKind::file},
                      UnwritableOutput{"ClosedPipeFromPipe", StdoutKind::closed_pipe, StdinKind::pipe},
                      // A file-size limit signals SIGXFSZ at each write, besides failing it.
                      UnwritableOutput{"FileSizeLimit", StdoutKind::size_limited, StdinKind::file},
                      UnwritableOutput{"FileSizeLimitFromPipe", StdoutKind::size_limited, StdinKind::pipe}),
    [](const auto& info) { return std::string(info.param.name); });

// An error report that cannot be written still ends the run with the status of an error.
TEST(Faults, ErrorReportIntoAFullDeviceEndsWithStatusOne) {
  ChildRequest request;
  request.input = "1\r\n2\r\n";
  request.out = StdoutKind::full;
  const ChildRun run = run_program(binary, request);
  EXPECT_TRUE(run.exited_with(1)) << run.describe();
}

// With descriptor 0 not open, standard input is not the console and fails as a device does.
TEST(Faults, ClosedStandardInputEndsWithDeviceIoError) {
  ChildRequest request;
  request.in = StdinKind::closed;
  const ChildRun run = run_program(binary, request);
  EXPECT_TRUE(run.exited_with(1)) << run.describe();
  EXPECT_EQ(count_of(run.output, "Device I/O error in module DEGCALC1 at address 0B2F:"), 1u) << run.output;
  EXPECT_EQ(run.output.rfind("\r\n"), run.output.size() - 2) << "the report ends the output";
}

// A write beyond the file-size limit fails with EFBIG (SIGXFSZ is ignored in every mode): the
// batch reports it as any failed write.
TEST(Faults, BatchBeyondTheFileSizeLimitIsAWriteFailure) {
  ChildRequest request;
  request.arguments = {"--batch"};
  request.input = "45,30\n";
  request.out = StdoutKind::size_limited;
  const ChildRun run = run_program(binary, request);
  EXPECT_TRUE(run.exited_with(2)) << run.describe();
  EXPECT_EQ(run.errors, "degcalc: standard output: File too large\n");
}

// Output that fails part way through a file large enough for several jobs, while later parts
// are still being converted: the run ends as one job ends it, in good time, with the bytes
// before the failure in order (a file-size limit cuts the output at exactly that many bytes).
TEST(Faults, BatchJobsFailingPartWayEndAsOneJobDoes) {
  std::string input;
  for (int i = 0; input.size() < (std::size_t(6) << 20); ++i)
    input += std::to_string(i % 360) + "," + std::to_string(i % 60) + "," + std::to_string(i % 997) + ".25\n";
  ChildRequest whole;
  whole.arguments = {"--batch", "--jobs", "1"};
  whole.input = input;
  const ChildRun expected = run_program(binary, whole);
  ASSERT_TRUE(expected.exited_with(0)) << expected.describe();
  constexpr std::size_t limit = (std::size_t(1) << 20) + 12345;
  ASSERT_GT(expected.output.size(), 3 * limit);
  const struct {
    const char* name;
    StdoutKind out;
    int status;  // or the signal that ends the run, negated
    const char* errors;
  } failures[] = {
      {"size limit", StdoutKind::shared, 2, "degcalc: standard output: File too large\n"},
      {"full device", StdoutKind::full, 2, "degcalc: standard output: No space left on device\n"},
      {"closed pipe", StdoutKind::closed_pipe, -SIGPIPE, ""},
  };
  for (const auto& failure : failures) {
    for (const char* jobs : {"1", "4", "16"}) {
      ChildRequest request;
      request.arguments = {"--batch", "--jobs", jobs};
      request.input = input;
      request.out = failure.out;
      const int file = ::memfd_create("degcalc-limited", MFD_CLOEXEC);
      ASSERT_GE(file, 0);
      if (failure.out == StdoutKind::shared) {
        request.output_descriptor = file;
        request.file_size_limit = limit;
      }
      request.deadline = std::chrono::seconds(60);
      const ChildRun run = run_program(binary, request);
      const std::string where = std::string(failure.name) + ", " + jobs + " jobs: " + run.describe();
      if (failure.status >= 0) EXPECT_TRUE(run.exited_with(failure.status)) << where;
      else EXPECT_TRUE(run.finished && WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == -failure.status) << where;
      EXPECT_EQ(run.errors, failure.errors) << where;
      if (failure.out == StdoutKind::shared) {
        std::string written(limit + 1, '\0');
        const ssize_t count = ::pread(file, written.data(), written.size(), 0);
        written.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        EXPECT_TRUE(written == expected.output.substr(0, limit)) << where << ": " << written.size() << " bytes";
      }
      ::close(file);
    }
  }
}

// Pipes that another program has made non-blocking: an empty input and a full output are
// waited out, in both modes, and nothing is lost.
struct NonBlockingCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string line_out;  // written once per input line
  std::size_t lines;
};

class NonBlockingPipes : public ::testing::TestWithParam<NonBlockingCase> {};

TEST_P(NonBlockingPipes, AreWaitedFor) {
  const NonBlockingCase& c = GetParam();
  ChildRequest request;
  request.arguments = c.arguments;
  for (std::size_t i = 0; i < c.lines; ++i) request.input += c.input;
  if (c.arguments.empty()) request.input += four_answers;
  request.in = StdinKind::pipe;
  request.non_blocking = true;
  request.feed_piece = request.input.size() / 4 + 1;
  request.pause = std::chrono::milliseconds(50);
  const ChildRun run = run_program(binary, request);
  EXPECT_TRUE(run.exited_with(0)) << run.describe();
  EXPECT_EQ(count_of(run.output, c.line_out), c.lines);
  EXPECT_GT(run.output.size(), std::size_t(1) << 17) << "more than a pipe holds";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NonBlockingPipes,
    ::testing::Values(NonBlockingCase{"Batch", {"--batch"}, "45,30\n", "45.5\n", 60000},
                      NonBlockingCase{"Interactive", {}, "x\r\n", "Redo from start\r\n", 10000}),
    [](const auto& info) { return std::string(info.param.name); });

// 10 MiB on one line: the first 240 characters are kept, every further group of 16 beeps;
// the kept digits are too large for a Single, so the answer is refused and asked again.
TEST(Faults, TenMegabyteLineIsCutAndRefused) {
  constexpr std::size_t line_length = 10u << 20;  // a multiple of 16: no shorter last group
  ChildRequest request;
  request.input = std::string(line_length, '7') + "\r\n1\r\n2\r\n3\r\n\r\n";
  request.deadline = std::chrono::seconds(120);
  const ChildRun run = run_program(binary, request);
  ASSERT_TRUE(run.exited_with(0)) << run.describe();
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\a'), static_cast<long>(line_length / 16 - 15));
  EXPECT_NE(run.output.find(std::string(240, '7') + "\r\n\r\nOverflow\r\nRedo from start\r\n"), std::string::npos);
  EXPECT_EQ(run.output.find(std::string(241, '7')), std::string::npos);
  EXPECT_NE(run.output.find(" 1.034167 \r\n"), std::string::npos);
}

// The two ways of running under an address-space limit: an interactive run with redirected
// streams, and the batch mode.
struct LimitedRun {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  bool interactive;
};
const LimitedRun limited_runs[] = {
    {"interactive", {}, four_answers, true},
    {"--batch", {"--batch"}, "45,30\n", false},
};

ChildRun run_limited(const LimitedRun& kind, std::size_t limit) {
  ChildRequest request;
  request.address_space = limit;
  request.arguments = kind.arguments;
  request.input = kind.input;
  return run_program(binary, request);
}

bool whole_run(const LimitedRun& kind, const ChildRun& run) {
  if (!run.exited_with(0)) return false;
  return kind.interactive ? count_of(run.output, "press ENTER to finish") == 1 : run.output == "45.5\n";
}

// Before main the C library or the dynamic loader may fail on its own (no room for its
// start-up): nothing of the program has run then, and nothing is written but their complaint.
bool never_started(const ChildRun& run) {
  if (!run.output.empty()) return false;
  if (run.errors.empty() || run.errors.starts_with("Fatal glibc error")) return true;
  return run.exited_with(127) && (run.errors.find("error while loading shared libraries") != std::string::npos ||
                                  run.errors.find("cannot allocate TLS data structures") != std::string::npos);
}

// The smallest limit, to a page, under which the run is whole, found by halving: a program
// linked with everything needs megabytes less than one that maps its shared libraries, and
// the figures move from one build to the next.
std::size_t smallest_whole_limit(const LimitedRun& kind) {
  constexpr std::size_t page = 4096;
  std::size_t too_small = 256 * 1024, enough = std::size_t(64) << 20;
  if (!whole_run(kind, run_limited(kind, enough))) return 0;
  while (enough - too_small > page) {
    const std::size_t middle = (too_small + enough) / 2;
    (whole_run(kind, run_limited(kind, middle)) ? enough : too_small) = middle;
  }
  return enough;
}

// Address-space limits from where the program cannot even start up to where a whole run
// fits, in steps of 2 KB, for whichever program the build makes (all linked in, or with its
// shared libraries): every run that reaches the program ends in one of its own ways, memory
// that runs out included ("Out of memory"), never by an escaped exception or one that found
// no memory (std::terminate, SIGABRT). The sanitizers reserve far more address space.
TEST(Faults, TightAddressSpaceEndsWithOutOfMemoryOrARun) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space";
#endif
  constexpr std::size_t below = 512 * 1024, above = 16 * 1024, step = 2048;
  for (const LimitedRun& kind : limited_runs) {
    const std::size_t whole = smallest_whole_limit(kind);
    ASSERT_NE(whole, 0u) << kind.name << ": no whole run under 64 MB";
    int reported = 0, finished = 0;
    for (std::size_t limit = whole - below; limit <= whole + above; limit += step) {
      const ChildRun run = run_limited(kind, limit);
      const std::string where = std::to_string(limit) + " " + kind.name + ": " + run.describe();
      ASSERT_TRUE(run.finished) << where;
      if (never_started(run)) continue;
      ASSERT_EQ(run.errors.find("terminate called"), std::string::npos) << where;
      if (whole_run(kind, run)) {
        ++finished;
      } else if (kind.interactive) {
        ASSERT_TRUE(run.exited_with(1)) << where << run.output << run.errors;
        EXPECT_EQ(count_of(run.output, "Out of memory in module DEGCALC1 at address 0B2F:"), 1u) << where << run.output;
        ++reported;
      } else {
        ASSERT_TRUE(run.exited_with(2)) << where << run.errors;
        EXPECT_EQ(run.errors, "degcalc: Out of memory\n") << where;
        ++reported;
      }
    }
    EXPECT_GT(reported, 0) << kind.name << ": no limit met the program short of memory";
    EXPECT_GT(finished, 0) << kind.name << ": no limit let the program run";
  }
}

// Random bytes of a seeded generator, some runs drawn from the bytes that matter most to the
// line editor and the field reader, others from all 256.
std::string random_input(std::mt19937& random) {
  static const std::string telling = "0123456789.,+-eEdD&hHoO%!# \t\r\n\x03\x08\x1b\x7f\x00\xff";
  std::uniform_int_distribution<int> length(0, 3000), any(0, 255), kind(0, 2);
  const int k = kind(random);
  std::uniform_int_distribution<std::size_t> pick(0, telling.size() - 1);
  std::string input(static_cast<std::size_t>(length(random)), '\0');
  for (char& c : input) c = k == 0 ? static_cast<char>(any(random)) : telling[pick(random)];
  return input;
}

TEST(Faults, SeededRandomInputEndsWithTheStatusOfItsEnding) {
  std::mt19937 random(20240607);
  constexpr int runs = 300;
  for (int i = 0; i < runs; ++i) {
    ChildRequest request;
    request.input = random_input(random);
    request.in = i % 3 == 0 ? StdinKind::pipe : StdinKind::file;
    if (i % 4 == 1) request.environment.push_back("NO87=");  // the software unit
    request.deadline = std::chrono::seconds(20);
    const ChildRun run = run_program(binary, request);
    ASSERT_EQ(run.errors, "") << "run " << i;
    // Every run ends in one of its ways, and its status says which: end of input or another
    // error (1), the break byte (130), or the end operation (0).
    const bool reported = count_of(run.output, past_end_report) == 1 ||
                          count_of(run.output, "Overflow in module DEGCALC1") == 1;
    const bool broken = run.output.size() >= 7 && run.output.compare(run.output.size() - 7, 7, "*Break*") == 0;
    const bool finished = count_of(run.output, "press ENTER to finish") >= 1;
    ASSERT_TRUE(reported || broken || finished) << "run " << i << " ended without an ending";
    const int status = reported ? 1 : broken ? 130 : 0;
    ASSERT_TRUE(run.exited_with(status)) << "run " << i << ": " << run.describe();
  }
}

}  // namespace
}  // namespace degcalc::faults
