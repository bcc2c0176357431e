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

// The batch line an interactive redirected run stands for when `degrees` is its first answer:
// a refused answer (asked again) is "Redo from start", after "Overflow" when a field overflowed.
std::string batch_line_of_degrees(const std::string& degrees) {
  ProgramRun run;
  run.input = degrees + "\r\n0\r\n0\r\n\r\n";
  const ProgramResult r = run_program(run);
  if (r.output.find("\r\nOverflow\r\nRedo from start\r\n") != std::string::npos) return "ERROR: Overflow";
  if (r.output.find("Redo from start") != std::string::npos) return "ERROR: Redo from start";
  return interactive_result(degrees, "0", "0", false);
}

// A zero byte and byte 254 in a batch line give what an interactive run with redirected input
// gives for the same bytes as its degrees answer.
TEST(BatchProgram, ZeroByteAndByte254ReadAsRedirectedInputReadsThem) {
  const std::string degrees[] = {std::string("&HFFFFFFFFF\0", 12), "1\xFE" "2", std::string("\0", 1),
                                 std::string("1\0", 2), "12\xFE", "\xFE\xFE", std::string("\xFE\0", 2),
                                 "4\xFE" "5E1", std::string("1E39\0", 5)};
  for (const std::string& d : degrees) {
    ProgramRun batch;
    batch.arguments = {"--batch"};
    batch.input = d + "\n";
    const ProgramResult r = run_program(batch);
    EXPECT_EQ(r.output, batch_line_of_degrees(d) + "\n") << testing::PrintToString(d);
  }
}

// The longest line is 64 KiB without its line end, whichever end it has.
TEST(BatchProgram, LineLimitCountsTheLineWithoutItsEnd) {
  const std::string longest = "1" + std::string((1 << 16) - 1, ' ');  // blanks in a number are ignored
  ProgramRun run;
  run.arguments = {"--batch"};
  run.input = longest + "\n" + longest + "\r\n" + longest + " \n" + longest + " \r\n" + longest;
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.output, "1\n1\nERROR: Redo from start\nERROR: Redo from start\n1\n");
  EXPECT_EQ(r.status, 1);
}

// Closed and broken standard streams: one rule on every system. A closed stream fails every
// read and write (the interactive run ignores failed writes, as it always does); the reader
// of the output pipe gone, before the run or after its first line, ends a batch silently with
// 141, as shells report a filter that SIGPIPE ended.
enum class Reader { stays, gone, leaves_after_first_line };
struct StreamCase {
  const char* name;
  std::vector<std::string> arguments;
  bool input_closed, output_closed;
  Reader reader;
  const char* output_holds;  // nullptr: nothing is written
  const char* errors;
  int status;
};

class StreamRule : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamRule, SameOnEverySystem) {
  const StreamCase& c = GetParam();
  ProgramRun run;
  run.arguments = c.arguments;
  run.input = c.arguments.empty() ? "45\r\n30\r\n0\r\n\r\n" : "45,30\n1,2,3\n";
  if (c.reader != Reader::stays)
    for (int i = 0; i < 100000; ++i) run.input += "1\n";  // results of more than a pipe holds
  run.input_closed = c.input_closed;
  run.output_closed = c.output_closed;
  run.output_reader_gone = c.reader == Reader::gone;
  run.output_first_line = c.reader == Reader::leaves_after_first_line;
  const ProgramResult r = run_program(run);
  if (c.output_holds) EXPECT_NE(r.output.find(c.output_holds), std::string::npos) << r.output;
  else EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.status, c.status);
}

const std::vector<std::string> batch{"--batch"};
INSTANTIATE_TEST_SUITE_P(
    ClosedAndBroken, StreamRule,
    testing::Values(
        StreamCase{"BatchClosedOutput", batch, false, true, Reader::stays, nullptr,
                   "degcalc: standard output: Bad file descriptor\n", 2},
        StreamCase{"BatchClosedInput", batch, true, false, Reader::stays, nullptr,
                   "degcalc: -: Bad file descriptor\n", 2},
        StreamCase{"BatchReaderGone", batch, false, false, Reader::gone, nullptr, "", 141},
        StreamCase{"BatchReaderLeavesAfterFirstLine", batch, false, false, Reader::leaves_after_first_line,
                   "45.5\n", "", 141},
        StreamCase{"HelpClosedOutput", {"--help"}, false, true, Reader::stays, nullptr,
                   "degcalc: standard output: Bad file descriptor\n", 2},
        StreamCase{"InteractiveClosedInput", {}, true, false, Reader::stays,
                   "\r\nDevice I/O error in module DEGCALC1 at address 0B2F:", "", 1},
        StreamCase{"InteractiveClosedOutput", {}, false, true, Reader::stays, nullptr, "", 0},
        StreamCase{"InteractiveReaderGone", {}, false, false, Reader::gone, nullptr, "", 0},
        StreamCase{"InteractiveReaderLeavesAfterFirstLine", {}, false, false, Reader::leaves_after_first_line,
                   "\n", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is standard output too is refused before a byte of it is read, by name or as
// standard input: it would be read while it grows.
TEST(BatchProgram, InputFileThatIsTheOutputFileIsRefused) {
  char path[] = "/tmp/degcalc-batch-self-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string lines = "45,30\n1,2,3\n";
  ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(fd);
  const int append = ::open(path, O_WRONLY | O_APPEND);
  const int read_end = ::open(path, O_RDONLY);
  ProgramRun by_name;
  by_name.arguments = {"--batch", path};
  by_name.output_descriptor = append;
  const ProgramResult named = run_program(by_name);
  ProgramRun as_input;
  as_input.arguments = {"--batch"};
  as_input.input_descriptor = read_end;
  as_input.output_descriptor = append;
  const ProgramResult standard = run_program(as_input);
  ::close(append);
  ::close(read_end);
  std::string after(256, '\0');
  const int check = ::open(path, O_RDONLY);
  after.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(check, after.data(), after.size()))));
  ::close(check);
  ::unlink(path);
  EXPECT_EQ(named.errors, "degcalc: " + std::string(path) + ": input file is output file\n");
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(standard.errors, "degcalc: -: input file is output file\n");
  EXPECT_EQ(standard.status, 2);
  EXPECT_EQ(after, lines) << "nothing was written into the file";
}

// A file large enough to be converted on several threads: the same bytes and status with any
// number of jobs, the default (one per core) included, in both file modes.
TEST(BatchProgram, JobsGiveTheOutputOfOneJob) {
  char path[] = "/tmp/degcalc-batch-jobs-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string lines;
  for (int i = 0; lines.size() < (std::size_t(6) << 20); ++i)
    lines += std::to_string(i % 360) + "," + std::to_string(i % 61) + "," + std::to_string(i % 7919) + ".5" +
             (i % 13 == 0 ? "\r\n" : i % 17 == 0 ? "x\n" : "\n");
  ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(fd);
  for (const char* mode : {"--batch", "--geo"}) {
    ProgramRun one;
    one.arguments = {mode, "--jobs", "1", path};
    const ProgramResult expected = run_program(one);
    EXPECT_EQ(expected.status, 1) << mode;
    for (const std::vector<std::string>& jobs : {std::vector<std::string>{"--jobs", "4"}, std::vector<std::string>{}}) {
      ProgramRun many;
      many.arguments = {mode};
      many.arguments.insert(many.arguments.end(), jobs.begin(), jobs.end());
      many.arguments.push_back(path);
      const ProgramResult r = run_program(many);
      EXPECT_TRUE(r.output == expected.output) << mode << " " << (jobs.empty() ? "default" : jobs[1]);
      EXPECT_EQ(r.errors, expected.errors);
      EXPECT_EQ(r.status, expected.status);
    }
  }
  ::unlink(path);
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
         {"--batch [--jobs N] [FILE...]", "  --batch ", "--geo [--places N] [--fields LIST [--delimiter C]] [--jobs N] [FILE...]",
          "  --geo ", "  --places N ", "  --fields LIST ", "  --delimiter C ", "  --to-dms ", "  --colons ", "  --jobs N ",
          "-73,58,56", "40 26 46", "  -h, --help ", "  --version ", "  --  ", "redirected",
          "Exit status", "0 a normal end", "1 a run-time error", "2 the command line was refused",
          "standard output could not be written or memory ran out", "; 130 the",
          "; 141 --batch, --geo: the reader of the output pipe went", "; 255 the", "NO87", "Ctrl-C"})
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
      {{"--batch", "--jobs", "0"}, "option '--jobs' takes a number of jobs from 1 to 1024, not '0'"},
      {{"--batch", "--jobs=1025"}, "option '--jobs' takes a number of jobs from 1 to 1024, not '1025'"},
      {{"--batch", "--jobs", "+4"}, "option '--jobs' takes a number of jobs from 1 to 1024, not '+4'"},
      {{"--jobs", "4"}, "option '--jobs' needs --batch, --geo or --to-dms"},
      {{"--batch", "--jobs"}, "option '--jobs' needs a value (N)"},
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
