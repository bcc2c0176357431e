// Heap allocations after start-up: none in the print operation and the number text (in this
// process, on a console that allocates nothing itself), and none in a whole normal run of a
// counting copy of the program, redirected and in a terminal. A thrown ending's exception
// object is counted apart: the C++ run-time makes it on the heap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "allocation_counter.hpp"
#include "child_process.hpp"
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"
#include "platform/console.hpp"
#include "screen/print.hpp"
#include "screen/text_screen.hpp"
#include "pty_session.hpp"

namespace degcalc::faults {
namespace {

// A console that keeps nothing, so that whatever allocates is the code under test.
class QuietConsole final : public platform::Console {
 public:
  explicit QuietConsole(bool stdout_console) : stdout_console_(stdout_console) {}
  bool stdin_is_console() override { return true; }
  bool stdout_is_console() override { return stdout_console_; }
  void write_stdout(const std::uint8_t*, std::size_t count) override { bytes_out += count; }
  platform::StdinByte read_stdin() override { return {}; }
  bool has_display() override { return true; }
  platform::Size display_size() override { return {80, 25}; }
  platform::Position display_cursor() override { return {1, 1}; }
  void activate(platform::ScreenCells) override {}
  void release_cells() override {}
  void scrolled(int, int) override { ++scrolls; }
  void place_cursor(int, int) override {}
  void show_cursor(platform::CursorShape) override {}
  void bell() override {}
  void flush() override {}
  void restore() override {}
  bool key_waiting() override { return false; }
  platform::Key next_key() override { return {}; }
  void discard_keys() override {}
  std::optional<std::string> environment(const char*) override { return std::nullopt; }
  void pause(int) override {}

  std::size_t bytes_out = 0;
  long scrolls = 0;

 private:
  bool stdout_console_;
};

std::vector<const numbers::Arithmetic*> units() {
  std::vector<const numbers::Arithmetic*> all{&numbers::software_arithmetic()};
  if (numbers::hardware_unit_present()) all.push_back(&numbers::hardware_arithmetic());
  return all;
}

// Values that take every path of the number text: zero, both forms, rounding carries,
// subnormals, the extremes, and the non-finite ones.
const float printed_values[] = {0.0f, -0.0f, 45.5f, 10.341666f, -0.25f, 1e-7f, 1.5e-7f, 9999999.0f, 1e7f,
                                12345665.0f, 9.99999974737875e-06f, 3.4028235e38f, -1.17549435e-38f,
                                1.4e-45f, std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};

TEST(Allocations, NumberTextAllocatesNothing) {
  for (const numbers::Arithmetic* arithmetic : units()) {
    numbers::NumberTextBuffer buffer;
    std::size_t length = 0;
    allocations::arm();
    for (float value : printed_values) length += arithmetic->number_text(value, buffer).size();
    allocations::disarm();
    EXPECT_EQ(allocations::tally().total, 0) << arithmetic->name << "\n" << allocations::sites();
    EXPECT_GT(length, 0u);
  }
}

TEST(Allocations, PrintOperationAllocatesNothing) {
  for (bool stdout_console : {true, false}) {
    for (const numbers::Arithmetic* arithmetic : units()) {
      QuietConsole console(stdout_console);
      screen::ScreenState state;
      screen::TextScreen text_screen(state, console);
      numbers::NumberTextBuffer number_text;
      text_screen.set_up();
      text_screen.clear_screen();  // activation belongs to the first screen operation, not to printing
      allocations::arm();
      for (int round = 0; round < 3; ++round) {  // enough lines to scroll the text window
        for (float value : printed_values) {
          screen::print_text(text_screen, "          Degr\x82" "es......", screen::Ending::none);
          screen::print_single(text_screen, *arithmetic, number_text, value, screen::Ending::line_end);
          screen::print_text(text_screen, "", screen::Ending::line_end);
        }
      }
      allocations::disarm();
      EXPECT_EQ(allocations::tally().total, 0)
          << arithmetic->name << (stdout_console ? " on the screen\n" : " redirected\n") << allocations::sites();
      EXPECT_GT(console.scrolls + static_cast<long>(console.bytes_out), 0);
    }
  }
}

std::string report_path(const char* name) {
  return ::testing::TempDir() + "degcalc-allocations-" + name + "-" + std::to_string(::getpid());
}

struct Report {
  long total = -1;
  long exception_objects = -1;
  std::string text;
};

Report read_report(const std::string& path) {
  Report r;
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  r.text = all.str();
  std::sscanf(r.text.c_str(), "allocations %ld\nexception objects %ld", &r.total, &r.exception_objects);
  std::remove(path.c_str());
  return r;
}

// The one exception object a run may make is its ending's (the end operation unwinds to the
// end-of-run steps); anything else is the program's own heap use after start-up.
void expect_no_allocation(const Report& r) {
  ASSERT_GE(r.total, 0) << "no report written";
  EXPECT_EQ(r.total - r.exception_objects, 0) << r.text;
  EXPECT_LE(r.exception_objects, 1) << r.text;
}

TEST(Allocations, NormalRedirectedRunAllocatesNothingAfterStartUp) {
  const std::string path = report_path("redirected");
  ChildRequest request;
  request.input = "45\r\n30\r\n0\r\n\r\n";
  request.environment = {"DEGCALC_ALLOCATION_REPORT=" + path};
  const ChildRun run = run_program(DEGCALC_COUNTED_BINARY, request);
  ASSERT_TRUE(run.exited_with(0)) << run.describe();
  ASSERT_NE(run.output.find(" 45.5 \r\n"), std::string::npos);
  expect_no_allocation(read_report(path));
}

TEST(Allocations, NormalTerminalRunAllocatesNothingAfterStartUp) {
  const std::string path = report_path("terminal");
  terminal_test::SessionOptions options;
  options.program = DEGCALC_COUNTED_BINARY;
  options.environment = {"PATH=/usr/bin:/bin", "TERM=xterm-256color",
                         "DEGCALC_ALLOCATION_REPORT=" + path};
  terminal_test::PtySession session(options);
  // Each answer once its prompt shows, so that none is typed before raw mode is on.
  const std::pair<const char*, const char*> steps[] = {
      {"Degr", "45\r"}, {"Minutes", "30\r"}, {"Seconds", "0\r"}, {"press ENTER", "\r"}};
  for (const auto& [prompt, answer] : steps) {
    ASSERT_TRUE(session.wait_for_text(prompt, 10000)) << session.terminal().screen_text();
    session.type(answer);
  }
  const std::optional<int> status = session.wait_exit(10000);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << session.terminal().screen_text();
  ASSERT_NE(session.terminal().screen_text().find(" 45.5"), std::string::npos)
      << session.terminal().screen_text();
  expect_no_allocation(read_report(path));
}

}  // namespace
}  // namespace degcalc::faults
