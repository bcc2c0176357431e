// The memory reserve: memory taken at start and given back by the first allocation that
// fails, so that the exception reporting it, the report and the endings after it have room.
//
// The C++ run-time allocates every exception object (every ending of a run is one) with
// malloc, and falls back on an emergency pool that it takes itself while the process starts.
// Under a tight address-space limit that pool may already be missing (the shared C++ library
// takes it before the program's own memory is there), and an exception that finds no memory
// then ends the process through std::terminate. The reserve is what the exception finds.
#pragma once

namespace degcalc {

// Takes the reserve and installs the new-handler that gives it back. False when even the
// reserve cannot be had: memory has run out before the run began.
bool take_memory_reserve();

}  // namespace degcalc
