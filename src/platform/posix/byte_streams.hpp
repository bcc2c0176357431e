// The POSIX byte streams: files and the standard descriptors, read and written directly.
#pragma once
#include "platform/byte_streams.hpp"

namespace degcalc::platform::posix {

// The streams of this process. No terminal is asked anything: a terminal on standard input
// is read as it stands, in the mode the user left it in.
ByteStreams& process_byte_streams();

}  // namespace degcalc::platform::posix
