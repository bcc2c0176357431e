// degcalc: the program entry. Without arguments (or with any the program does not know) the
// interactive run; --batch, --help and --version reach no terminal at all.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "batch/batch_run.hpp"
#include "command_line.hpp"
#include "numbers/unit_choice.hpp"
#include "procedure/conversion.hpp"
#include "runtime/program.hpp"
#if defined(_WIN32)
#include "platform/windows/byte_streams.hpp"
#include "platform/windows/console.hpp"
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
#else
namespace backend = platform::posix;
void prepare_standard_streams() { backend::open_missing_standard_streams(); }
std::unique_ptr<platform::Console> make_console() { return backend::make_posix_console(); }
#endif

int write_standard_output(std::string_view text) {
  platform::ByteSink& out = backend::process_byte_streams().standard_output();
  out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return 0;
}

int batch_mode(const Request& request) {
  platform::ByteStreams& streams = backend::process_byte_streams();
  const char* no87 = std::getenv(numbers::no87_variable);
  const numbers::Arithmetic* arithmetic =
      batch::batch_arithmetic(no87 ? std::optional<std::string>(no87) : std::nullopt);
  if (!arithmetic) {
    static constexpr std::string_view message = "degcalc: R6002 - floating point not loaded\n";
    streams.standard_error().write(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    return batch::batch_no_floating_point;
  }
  return batch::run_batch(request.files, *arithmetic, streams);
}

int interactive_run() {
  auto console = make_console();
  return runtime::run(*console, procedure::conversion_procedure);
}

}  // namespace

int main(int argc, char** argv) {
  prepare_standard_streams();
  const Request request = read_command_line(argc, argv);
  switch (request.mode) {
    case Mode::help: return write_standard_output(usage_text());
    case Mode::version: return write_standard_output("degcalc " DEGCALC_VERSION "\n");
    case Mode::batch: return batch_mode(request);
    case Mode::interactive: break;
  }
  return interactive_run();
}
