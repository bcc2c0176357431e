// Runs that must leave the terminal alone, in a pseudo-terminal that is the controlling
// terminal: both standard streams redirected, and every command line that is not the
// interactive run (each option, operands, "--", refused options). The terminal receives no
// byte, or only the lines written to standard error, and keeps its modes. Each option of the
// program has a row here, and each way a value is refused.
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

// The number follows the label after one blank for its sign and has a blank behind it; 45 degrees
// and 30 minutes give 45 + 30/60 = 45.5. The literal is split after \x82 because the next letter,
// e, is a hex digit and would otherwise be taken into the escape.
const std::string interactive_result = "Degr\x82" "es...... 45.5 \r\n";
// Three answers for the calculation, then an empty line that answers the final prompt, so the
// interactive run can end with status 0.
const std::string redirected_answers = "45\r\n30\r\n0\r\n\r\n";

// Rows are aggregates that may leave off the last members: a row without them expects status 0 and
// a silent terminal. Status 2 together with an empty input and an empty expected_output marks a
// refused command line, which the test runs and checks differently.
struct Untouched {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;            // in a file on standard input; empty: the terminal is standard input
  std::string expected_output;  // found in the file on standard output
  int status = 0;
  // Compared in full when standard output goes to a file; for a refused command line it is only
  // how the terminal's output begins, as the rest of the usage follows.
  std::string terminal = "";  // what reaches the terminal (standard error), whole
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Untouched; failure messages then show the row's name.
void PrintTo(const Untouched& c, std::ostream* os) { *os << c.name; }

// The refusal's message line, then the usage lines (which start as --help does).
Untouched refused(const char* name, std::vector<std::string> arguments, const std::string& message) {
  // Both empty strings are needed: they keep all three streams on the terminal. Line ends are \r\n
  // here because the message passes through the terminal, while the same message captured outside
  // a terminal ends in a bare \n.
  return Untouched{name, std::move(arguments), "", "", 2, "degcalc: " + message + "\r\nUsage: degcalc\r\n"};
}

class TerminalLeftAlone : public testing::TestWithParam<Untouched> {};

TEST_P(TerminalLeftAlone, ReceivesNoByte) {
  const Untouched& c = GetParam();
  // mkstemp replaces the X's in place, so this must be a writable array; it names a real file only
  // for rows that have input.
  char input_path[] = "/tmp/degcalc-untouched-XXXXXX";
  SessionOptions options;
  options.program = DEGCALC_BINARY;
  // The command line takes the first row and the numbers 1 to 5 the next five, which puts "5" on
  // row 6, where the end of the test looks for it.
  options.shell_output = "$ seq 1 5; degcalc < answers.txt > out.txt\r\n1\r\n2\r\n3\r\n4\r\n5\r\n";
  // A refused command line has the terminal on every stream: it must not start the screen.
  options.stdout_to_file = c.status != 2 || !c.expected_output.empty() || !c.input.empty();
  options.arguments = c.arguments;
  if (!c.input.empty()) {
    const int fd = ::mkstemp(input_path);
    ASSERT_EQ(::write(fd, c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    ::close(fd);
    options.stdin_file = input_path;
  }
  // Sanitizer settings reach the program only when they are set in the test's own environment; an
  // unset one is left out, not passed as empty.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) options.environment.push_back(std::string(name) + "=" + value);
  PtySession session(options);
  const std::optional<int> status = session.wait_exit(10000);
  // Removed after the wait, because the session was given the file by name, and before the
  // assertion below, which would leave the test early on a timeout.
  if (!c.input.empty()) ::unlink(input_path);
  ASSERT_TRUE(status.has_value()) << "still running";
  // The value is a raw wait status, so WIFEXITED comes first: a program ended by a signal must not
  // pass for one that exited.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << "wait status " << *status;
  // Status 2 alone does not lead here: "--batch -- -V" with an input file also ends with 2, but
  // its output goes to a file and its single error line is compared exactly in the other branch.
  if (c.status == 2 && !options.stdout_to_file) {
    // The message and the usage, nothing else: no escape sequence, no screen.
    EXPECT_TRUE(session.output().starts_with(c.terminal)) << session.output();
    EXPECT_TRUE(session.output().ends_with("\r\n")) << session.output();
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
  } else {
    EXPECT_EQ(session.output(), c.terminal) << "bytes reached the terminal";
  }
  EXPECT_TRUE(terminal_test::same_modes(session.modes_at_start(), session.modes_now()));
  // Holds only if nothing cleared the screen or scrolled it, so a refusal's message and usage must
  // also fit below the shell's lines.
  EXPECT_EQ(session.terminal().row_text(6), "5") << "the shell's lines stay on the screen";
  if (options.stdout_to_file) {
    // A substring search: rows give just a telling part of the output, and an empty
    // expected_output matches whatever the file holds.
    EXPECT_NE(session.stdout_file().find(c.expected_output), std::string::npos) << session.stdout_file();
  }
}

// Each name becomes part of a test name, so it must be unique and alphanumeric. In the angle rows
// 40:26:46N is 40 + 26/60 + 46/3600 = 40.446111; backwards, 0.446111 * 60 = 26.76666 and 0.76666 *
// 60 = 45.9996, which rounds to 46 at 0 places. Help wins over --version and --batch in either
// order, but an unknown option is refused on either side of --help.
INSTANTIATE_TEST_SUITE_P(
    Runs, TerminalLeftAlone,
    testing::Values(
        Untouched{"BothStreamsRedirected", {}, redirected_answers, interactive_result},
        Untouched{"BothStreamsRedirectedWithABell", {}, "4\a5\r\n30\r\n0\r\n\r\n", "\a45\r\n"},
        Untouched{"Help", {"--help"}, "", "Usage: degcalc\n"},
        Untouched{"HelpShort", {"-h"}, "", "Usage: degcalc\n"},
        Untouched{"HelpWithAnOperand", {"--help", "extra"}, "", "Usage: degcalc\n"},
        Untouched{"HelpWinsOverVersion", {"--version", "--help"}, "", "Usage: degcalc\n"},
        Untouched{"HelpWinsOverBatch", {"--batch", "-h"}, "", "Usage: degcalc\n"},
        Untouched{"Version", {"--version"}, "", "degcalc "},
        Untouched{"Batch", {"--batch"}, "45,30\n", "45.5\n"},
        Untouched{"BatchDashIsStandardInput", {"--batch", "-"}, "45,30\n", "45.5\n"},
        Untouched{"BatchAfterItsFile", {"-", "--batch"}, "45,30\n", "45.5\n"},
        Untouched{"BatchFileAfterDoubleDash", {"--batch", "--", "-V"}, "45,30\n", "", 2,
                  "degcalc: -V: No such file or directory\r\n"},
        Untouched{"BatchOptionAfterDoubleDashIsAFile", {"--batch", "--", "--help"}, "45,30\n", "", 2,
                  "degcalc: --help: No such file or directory\r\n"},
        Untouched{"Geo", {"--geo"}, "40:26:46N\n", "40.446111\n"},
        Untouched{"GeoPlaces", {"--geo", "--places", "2"}, "40.446195\n", "40.45\n"},
        Untouched{"GeoPlacesJoinedBeforeGeo", {"--places=2", "--geo"}, "40.446195\n", "40.45\n"},
        Untouched{"GeoFieldsAndDelimiter", {"--geo", "--fields", "2", "--delimiter", ";"}, "a;40:26:46N;x\n",
                  "a;40.446111;x\n"},
        Untouched{"GeoFieldsAndTabJoined", {"--geo", "--fields=2", "--delimiter=tab"}, "a\t40:26:46N\n",
                  "a\t40.446111\n"},
        Untouched{"ToDms", {"--to-dms", "--places", "0"}, "40.446111\n",
                  "40\xc2\xb0" "26\xe2\x80\xb2" "46\xe2\x80\xb3\n"},
        Untouched{"ToDmsFromGeoNotation", {"--geo", "--to-dms", "--places=0"}, "40:26:46N\n",
                  "40\xc2\xb0" "26\xe2\x80\xb2" "46\xe2\x80\xb3" "N\n"},
        Untouched{"ToDmsColons", {"--to-dms", "--colons", "--places", "0"}, "40.446111\n", "40:26:46\n"},
        Untouched{"BatchJobs", {"--batch", "--jobs", "2"}, "45,30\n", "45.5\n"},
        Untouched{"GeoJobsJoined", {"--jobs=3", "--geo"}, "40:26:46N\n", "40.446111\n"},
        Untouched{"GeoDashIsStandardInput", {"-", "--geo"}, "40:26:46N\n", "40.446111\n"},
        // Operands without a file mode are ignored, as they always were: the interactive run.
        Untouched{"OperandIgnored", {"angles.txt"}, redirected_answers, interactive_result},
        Untouched{"DoubleDashAlone", {"--"}, redirected_answers, interactive_result},
        Untouched{"DashWordAfterDoubleDashIgnored", {"--", "-V"}, redirected_answers, interactive_result},
        refused("ShortUnknown", {"-V"}, "unknown option '-V'"),
        refused("ShortWithAnOperand", {"-b", "f"}, "unknown option '-b'"),
        refused("SwitchGivenAValue", {"--batch=f"}, "option '--batch' takes no value"),
        refused("HelpGivenAValue", {"--help=all"}, "option '--help' takes no value"),
        refused("CaseMatters", {"--HELP"}, "unknown option '--HELP'"),
        refused("NoAbbreviations", {"--bat"}, "unknown option '--bat'"),
        refused("NoBundling", {"-hh"}, "unknown option '-hh'"),
        refused("ShortFormOfALongOption", {"-batch"}, "unknown option '-batch'"),
        refused("UnknownBeforeHelp", {"-V", "--help"}, "unknown option '-V'"),
        refused("UnknownAfterHelp", {"--help", "-V"}, "unknown option '-V'"),
        refused("UnknownAmongBatchFiles", {"--batch", "north.txt", "-x"}, "unknown option '-x'"),
        refused("UnknownAfterAnOperand", {"angles.txt", "--verbose"}, "unknown option '--verbose'"),
        refused("EmptyLongName", {"--=x"}, "unknown option '--=x'"),
        refused("ValueMissing", {"--geo", "--places"}, "option '--places' needs a value (N)"),
        refused("FieldsValueMissing", {"--geo", "--fields"}, "option '--fields' needs a value (LIST)"),
        refused("GeoOptionWithoutGeo", {"--places", "2"}, "option '--places' needs --geo or --to-dms"),
        refused("ValueOutOfRange", {"--geo", "--places", "16"},
                "option '--places' takes a number of places from 0 to 15, not '16'"),
        refused("DelimiterTooLong", {"--geo", "--delimiter", "ab"},
                "option '--delimiter' takes one character (or tab), not 'ab'"),
        refused("JobsWithoutAFileMode", {"--jobs", "2"}, "option '--jobs' needs --batch, --geo or --to-dms"),
        refused("JobsZero", {"--batch", "--jobs", "0"}, "option '--jobs' takes a number of jobs from 1 to 1024, not '0'"),
        refused("ColonsWithoutToDms", {"--colons"}, "option '--colons' needs --geo or --to-dms"),
        refused("TwoFileModes", {"--batch", "--geo"}, "option '--geo' cannot be combined with '--batch'")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::scripts_test
