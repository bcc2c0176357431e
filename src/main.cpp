// degcalc: the program entry. The command line is ignored.
#include "platform/posix_console.hpp"
#include "platform/posix_standard_streams.hpp"
#include "procedure/conversion.hpp"
#include "runtime/program.hpp"

int main() {
  degcalc::platform::open_missing_standard_streams();
  auto console = degcalc::platform::make_posix_console();
  return degcalc::runtime::run(*console, degcalc::procedure::conversion_procedure);
}
