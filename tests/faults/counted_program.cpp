// A copy of the program that counts heap allocations from the procedure's first step to the
// end of the run, and writes the figures and call stacks to the file that
// DEGCALC_ALLOCATION_REPORT names. Everything else is the program as main() builds it.
#include <cstdio>
#include <cstdlib>

#include "allocation_counter.hpp"
#include "platform/posix/console.hpp"
#include "procedure/conversion.hpp"
#include "runtime/program.hpp"

namespace {

void counted_procedure(degcalc::runtime::Program& program) {
  degcalc::faults::allocations::arm();
  degcalc::procedure::conversion_procedure(program);
}

void write_report() {
  namespace allocations = degcalc::faults::allocations;
  allocations::disarm();
  const char* path = std::getenv("DEGCALC_ALLOCATION_REPORT");
  if (!path) return;
  if (std::FILE* report = std::fopen(path, "w")) {
    const allocations::Tally t = allocations::tally();
    std::fprintf(report, "allocations %ld\nexception objects %ld\n%s", t.total, t.exception_objects,
                 allocations::sites().c_str());
    std::fclose(report);
  }
}

}  // namespace

int main() {
  auto console = degcalc::platform::posix::make_posix_console();
  const int status = degcalc::runtime::run(*console, counted_procedure);
  write_report();
  return status;
}
