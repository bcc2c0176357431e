// degcalc: the program entry. The command line is ignored.
#include "platform/posix/console.hpp"
#include "platform/posix/standard_streams.hpp"
#include "procedure/conversion.hpp"
#include "runtime/program.hpp"

int main() {
  degcalc::platform::posix::open_missing_standard_streams();
  auto console = degcalc::platform::posix::make_posix_console();
  return degcalc::runtime::run(*console, degcalc::procedure::conversion_procedure);
}
