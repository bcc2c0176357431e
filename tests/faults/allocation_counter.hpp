// Counts heap allocations while armed: operator new in all its forms and the C allocator,
// with the call stack of the first few, so that a test can say where the program allocated.
// Linked into a test program it replaces the allocator of the whole process.
#pragma once
#include <cstddef>
#include <string>

namespace degcalc::faults::allocations {

void arm();     // starts counting from zero
void disarm();  // stops counting; the figures stay readable

struct Tally {
  long total = 0;
  long exception_objects = 0;  // made by the C++ run-time for a thrown exception
  long others() const { return total - exception_objects; }
};

// The figures since the last arm(). Call only while disarmed: it symbolises call stacks.
Tally tally();
// Every recorded allocation site (the first ones), one call stack each, for a failure message.
std::string sites();

}  // namespace degcalc::faults::allocations
