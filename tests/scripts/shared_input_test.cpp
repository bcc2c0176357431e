// Two runs in turn on the same redirected input, as `(degcalc; degcalc) < answers.txt`: the
// first must leave the file offset just after the last byte it used, whichever way it ends,
// so that the second gets the rest. A regular file is read in blocks, so this is not free.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "program_runner.hpp"

namespace degcalc::scripts_test {
namespace {

struct SharedCase {
  const char* name;
  std::string first_input;   // what the first run uses, up to its ending
  int first_status;
  std::string first_ending;  // the end of the first run's output
};
void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

const std::string second_input = "10\r\n20\r\n30\r\n\r\n";

class SharedInput : public testing::TestWithParam<SharedCase> {};

TEST_P(SharedInput, SecondRunGetsTheRest) {
  const SharedCase& c = GetParam();
  std::FILE* file = std::tmpfile();
  const std::string bytes = c.first_input + second_input;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fflush(file);
  const int fd = ::fileno(file);
  ::lseek(fd, 0, SEEK_SET);
  ProgramRun run;
  run.input_descriptor = fd;
  const ProgramResult first = run_program(run);
  const ProgramResult second = run_program(run);
  std::fclose(file);
  EXPECT_EQ(first.status, c.first_status);
  EXPECT_TRUE(first.output.ends_with(c.first_ending)) << first.output;
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("Degr\x82" "es...... 10.34167 \r\n"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("Degr\x82" "es..... 10\r\n"), std::string::npos) << second.output;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SharedInput,
    testing::Values(
        SharedCase{"NormalEnd", "45\r\n30\r\n0\r\n\r\n", 0, "press ENTER to finish\r\n"},
        SharedCase{"NormalEndBeforeALineFeedItLeaves", "45\r\n30\r\n0\r\n\r", 0, "press ENTER to finish\r\n"},
        SharedCase{"RefusedAnswersFirst", "abc\r\n1E39\r\n45\r\n30\r\n0\r\n\r\n", 0, "press ENTER to finish\r\n"},
        SharedCase{"FormulaOverflow", "3.4E+38\r\n3.4E+38\r\n0\r\n", 1, "Overflow in module DEGCALC1 at address 0B2F:01F4\r\n"},
        SharedCase{"BreakByte", "45\x03", 130, "*Break*"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::scripts_test
