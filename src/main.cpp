// degcalc: the program entry. Without options the interactive run; --batch, --help, --version
// and a refused command line reach no terminal at all.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <typeinfo>
#if __has_include(<cxxabi.h>) && !defined(__EMSCRIPTEN__)
#include <cxxabi.h>
#define DEGCALC_EXCEPTION_TYPE_KNOWN 1
#endif

#include "batch/batch_run.hpp"
#include "command_line.hpp"
#include "errors/error_codes.hpp"
#include "geo/geo_run.hpp"
#include "memory_reserve.hpp"
#include "numbers/unit_choice.hpp"
#include "procedure/conversion.hpp"
#include "runtime/program.hpp"
#if defined(_WIN32)
#include "platform/windows/byte_streams.hpp"
#include "platform/windows/console.hpp"
#elif defined(__EMSCRIPTEN__)
#include "platform/web/console.hpp"
#else
#include "platform/posix/byte_streams.hpp"
#include "platform/posix/console.hpp"
#include "platform/posix/standard_streams.hpp"
#endif

namespace {

using namespace degcalc;

// The backend of the system built for.
#if defined(_WIN32)
namespace backend = platform::windows;
void prepare_standard_streams() { backend::use_binary_standard_streams(); }
std::unique_ptr<platform::Console> make_console() { return backend::make_windows_console(); }
int interactive_ending(int status) { return status; }
void hand_back_terminal() {}
#elif defined(__EMSCRIPTEN__)
namespace backend = platform::web;
void prepare_standard_streams() {}
std::unique_ptr<platform::Console> make_console() { return backend::make_web_console(); }
int interactive_ending(int status) { return backend::announce_ending(status); }
void hand_back_terminal() {}
#else
namespace backend = platform::posix;
void prepare_standard_streams() { backend::prepare_standard_streams(); }
std::unique_ptr<platform::Console> make_console() { return backend::make_posix_console(); }
int interactive_ending(int status) { return status; }
void hand_back_terminal() { backend::hand_back_terminal(); }
#endif

int write_to(platform::ByteSink& sink, std::string_view text) {
  return sink.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// --help and --version: a failed write is reported as the file modes report it.
int write_standard_output(std::string_view text) {
  platform::ByteStreams& streams = backend::process_byte_streams();
  const int error_number = write_to(streams.standard_output(), text);
  return error_number == 0 ? 0 : batch::output_failure_status(streams, error_number);
}

int refuse(const Request& request) {
  platform::ByteSink& errors = backend::process_byte_streams().standard_error();
  write_to(errors, request.refusal + "\n");
  write_to(errors, usage_synopsis());
  return command_line_refused;
}

// The file modes: the unit that NO87 chooses, as for an interactive run, then the files.
// Memory that runs out in their loops they report themselves; before the loops, main() does.
int file_mode(const Request& request) {
  platform::ByteStreams& streams = backend::process_byte_streams();
  const char* no87 = std::getenv(numbers::no87_variable);
  const numbers::Arithmetic* arithmetic =
      batch::batch_arithmetic(no87 ? std::optional<std::string>(no87) : std::nullopt);
  if (!arithmetic) {
    static constexpr std::string_view message = "degcalc: R6002 - floating point not loaded\n";
    write_to(streams.standard_error(), message);
    return batch::batch_no_floating_point;
  }
  if (request.mode == Mode::geo) return geo::run_geo(request.files, request.geo, *arithmetic, streams, request.jobs);
  return batch::run_batch(request.files, *arithmetic, streams, request.jobs);
}

// Memory that runs out while the console is made is reported by main(), as error 7 without
// a closing prompt (the terminal, if already taken over, is handed back by the guard at exit).
int interactive_run() {
  int status = 0;
  {
    const std::unique_ptr<platform::Console> console = make_console();
    status = runtime::run(*console, procedure::conversion_procedure);
  }
  return interactive_ending(status);
}

// Memory that runs out where no part of the program catches it is reported in the form of the
// run: the error 7 report on standard output and status 1 for the interactive run,
// "degcalc: Out of memory" and status 2 for every other request. Known before anything is
// allocated.
bool interactive_request = true;

int report_out_of_memory() {
  platform::ByteStreams& streams = backend::process_byte_streams();
  if (!interactive_request) return batch::out_of_memory_status(streams);
  return interactive_ending(runtime::early_error_report(errors::error_out_of_memory, streams.standard_output()));
}

// True when the exception being handled, if any, is a memory failure; false for any other.
// (The web build's run-time cannot name the type: there only no exception at all counts.)
bool memory_failure_escaped() {
#if defined(DEGCALC_EXCEPTION_TYPE_KNOWN)
  const std::type_info* escaped = abi::__cxa_current_exception_type();
  return !escaped || *escaped == typeid(std::bad_alloc);
#else
  return !std::current_exception();
#endif
}

std::terminate_handler run_time_terminate = nullptr;

// The C++ run-time ends the process here when it finds no memory for an exception object (no
// exception is being handled then) or when an exception escapes. Memory that ran out is
// reported as the run reports it, after the terminal is handed back; anything else is a
// fault of the program, left to the run-time's own message and SIGABRT (whose handler hands
// the terminal back).
[[noreturn]] void end_without_unwinding() {
  if (!memory_failure_escaped()) run_time_terminate();
  hand_back_terminal();
  std::_Exit(report_out_of_memory());
}

int run_request(const Request& request) {
  switch (request.mode) {
    case Mode::help: return write_standard_output(usage_text());
    case Mode::version: return write_standard_output("degcalc " DEGCALC_VERSION "\n");
    case Mode::batch:
    case Mode::geo: return file_mode(request);
    case Mode::refused: return refuse(request);
    case Mode::interactive: break;
  }
  return interactive_run();
}

}  // namespace

int main(int argc, char** argv) {
  prepare_standard_streams();
  interactive_request = !names_an_option(argc, argv);
  run_time_terminate = std::set_terminate(end_without_unwinding);
  if (!take_memory_reserve()) return report_out_of_memory();
  try {
    return run_request(read_command_line(argc, argv));
  } catch (const std::bad_alloc&) {  // reading the command line, or --help's text
    return report_out_of_memory();
  }
}
