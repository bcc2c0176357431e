// The conversion procedure: degrees, minutes and seconds in, decimal degrees out.
#pragma once
#include "runtime/program.hpp"

namespace degcalc::procedure {

// Runs the 32 steps once, from the clear screen to the end operation; never returns.
void conversion_procedure(runtime::Program& program);

}  // namespace degcalc::procedure
