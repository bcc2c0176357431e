// The three standard descriptors, made safe to use before anything else opens a file.
#pragma once

namespace degcalc::platform::posix {

// For every mode, before anything else:
// - A standard stream that the parent left closed stays a stream that fails: its descriptor
//   is taken by a placeholder on which every read and write fails with EBADF, as on the closed
//   descriptor, so that no later open (the terminal, a batch file) can land on descriptor 0, 1
//   or 2 and be taken for a standard stream. A closed standard input is a failing device (the
//   interactive run reports "Device I/O error", the batch "degcalc: -: Bad file descriptor"),
//   a closed standard output a failing write, as on Windows.
// - SIGXFSZ is ignored: a write beyond a file-size limit fails with EFBIG like any other
//   failed write, instead of killing the run with its output cut off.
void prepare_standard_streams();

}  // namespace degcalc::platform::posix
