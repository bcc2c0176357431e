// The three standard descriptors, made safe to use before anything else opens a file.
#pragma once

namespace degcalc::platform::posix {

// A standard stream that the parent left closed is opened on the null device, so that a closed
// standard input reads as an empty one and no later open (the terminal, for one) can land on
// descriptor 0, 1 or 2 and be mistaken for a standard stream.
void open_missing_standard_streams();

}  // namespace degcalc::platform::posix
