// Start-up, the end operation, the break stop, the error report and the end-of-run steps.
// Every ending unwinds to run() as an exception (RunError, BreakStop, EndOperation) and
// leaves through the same end-of-run steps.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "numbers/hard_unit.hpp"
#include "numbers/unit_choice.hpp"
#include "errors/run_error.hpp"
#include "errors/message_table.hpp"
#include "runtime/program.hpp"

namespace degcalc::runtime {
using namespace errors;
namespace {

struct EndOperation {};

// The closing prompt's short pause before waiting keys are discarded.
constexpr int closing_pause_milliseconds = 100;

// The report is built in a fixed buffer: it must work when memory has run out.
class Report {
 public:
  void add(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof bytes_ - length_);
    std::memcpy(bytes_ + length_, text.data(), n);
    length_ += n;
  }
  // Four upper-case hexadecimal digits, the highest first.
  void add_hex4(std::uint16_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    constexpr int bits_per_digit = 4;
    constexpr unsigned digit_mask = 0xF;
    for (int shift = 3 * bits_per_digit; shift >= 0; shift -= bits_per_digit)
      add(std::string_view(&digits[(value >> shift) & digit_mask], 1));
  }
  std::string_view text() const { return {bytes_, length_}; }

 private:
  // Room for the longest report: the line ends, a message, " in module DEGCALC1 at
  // address 0B2F:0000".
  static constexpr std::size_t capacity = 160;
  char bytes_[capacity];
  std::size_t length_ = 0;
};

Report error_report(std::uint16_t code, std::uint16_t position) {
  Report report;
  report.add("\r\n");
  report.add(message_for_error(code));
  if (code < first_fatal_start_up_error) {
    if (code < first_line_number_error) report.add(*look_up_message(message_in));
    report.add(*look_up_message(message_module));
    report.add(module_name);
    report.add(*look_up_message(message_at_address));
    report.add_hex4(procedure_base);
    report.add(":");
    report.add_hex4(position);
  }
  report.add("\r\n");
  return report;
}

void write_error_report(screen::TextScreen& screen, std::uint16_t code, std::uint16_t position) {
  screen.channel_write(error_report(code, position).text());
}

void closing_prompt(Program& p) {
  p.screen.channel_write("\r\n");
  p.screen.channel_write(*look_up_message(message_hit_any_key));
  p.console.flush();
  p.console.pause(closing_pause_milliseconds);
  p.console.discard_keys();
  p.console.next_key();  // any key, Ctrl-C included
  p.screen.channel_write("\r\n");
}

int end_of_run(Program& p) {
  const std::uint16_t code = p.run.ending_code;
  if (code < first_fatal_start_up_error) {
    if (code != 0 && !p.run.stdin_redirected && !p.run.stdout_redirected) closing_prompt(p);
    p.screen.restore();
  }
  p.console.flush();
  return exit_status_of(code);
}

void write_stdout(Program& p, std::string_view bytes) {
  if (bytes.empty()) return;
  p.console.write_stdout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Chooses the unit; the NO87 text goes to standard output as the run's first output, outside
// the screen. False when the chosen unit cannot be prepared.
bool prepare_floating_point(Program& p) {
  const std::optional<std::string> no87 = p.console.environment(numbers::no87_variable);
  const numbers::UnitChoice choice = numbers::choose_unit(no87, numbers::hardware_unit_present());
  write_stdout(p, choice.no87_text);
  p.arithmetic = numbers::prepared_arithmetic(choice);
  return p.arithmetic != nullptr;
}

// The system error message, written before anything of the run has been taken over.
int system_error_exit(Program& p, std::uint16_t message_code) {
  write_stdout(p, *look_up_message(message_run_time_error));
  write_stdout(p, *look_up_message(message_code));
  p.console.flush();
  return system_error_status;
}

void start_up(Program& p) {
  p.screen.set_up();
  p.run.stdout_redirected = !p.screen_state.stdout_console;
  p.run.stdin_redirected = !p.screen_state.stdin_console;
}

int report_and_end(Program& p, std::uint16_t code) {
  p.run.ending_code = code;
  write_error_report(p.screen, code, p.run.report_position);
  return end_of_run(p);
}

}  // namespace

void end_operation() { throw EndOperation{}; }

int early_error_report(std::uint16_t code, platform::ByteSink& out) {
  const std::string_view text = error_report(code, 0).text();
  out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return exit_status_of(code);
}

int run(platform::Console& console, Procedure procedure) {
  Program p(console);
  try {
    if (!prepare_floating_point(p)) return system_error_exit(p, message_floating_point_not_loaded);
  } catch (const std::bad_alloc&) {  // the screen is not set up yet: the report goes out as bytes
    const std::string_view text = error_report(error_out_of_memory, p.run.report_position).text();
    write_stdout(p, text);
    p.console.flush();
    return exit_status_of(error_out_of_memory);
  }
  try {
    start_up(p);
    procedure(p);
    end_operation();
  } catch (const EndOperation&) {
    p.run.ending_code = 0;
    return end_of_run(p);
  } catch (const BreakStop&) {
    p.console.discard_keys();
    p.run.ending_code = ending_break;
    p.screen.channel_write(*look_up_message(message_break));
    return end_of_run(p);
  } catch (const RunError& error) {
    return report_and_end(p, error.code);
  } catch (const std::bad_alloc&) {
    return report_and_end(p, error_out_of_memory);
  }
}

}  // namespace degcalc::runtime
