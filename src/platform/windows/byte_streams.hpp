// The Windows byte streams: files and the standard streams, read and written in binary mode.
#pragma once
#include "platform/byte_streams.hpp"

namespace degcalc::platform::windows {

// The streams of this process. No console is asked anything: a console on standard input is
// read as it stands, in the mode the user left it in.
ByteStreams& process_byte_streams();
// Standard input as a source, for the console's redirected reads.
ByteSource& process_standard_input();

}  // namespace degcalc::platform::windows
