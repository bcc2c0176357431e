// The coordinate mode: every line of every named file (none, or "-": standard input) becomes
// one line of standard output through the file modes' streaming loop (files, statuses and
// long lines as in the batch mode): its angles in decimal degrees, or "ERROR: " and the reason.
// An output line ends as its input line did (LF, or CR LF); a last line without an end gets LF.
#pragma once
#include <span>
#include <string_view>

#include "geo/geo_options.hpp"
#include "numbers/arithmetic.hpp"
#include "platform/byte_streams.hpp"

namespace degcalc::geo {

// Converts the files in order and returns the exit status; `jobs` as for the streaming loop.
int run_geo(std::span<const std::string_view> files, const GeoOptions& options,
            const numbers::Arithmetic& arithmetic, platform::ByteStreams& streams, unsigned jobs = 1);

}  // namespace degcalc::geo
