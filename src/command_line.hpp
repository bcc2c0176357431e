// What the command line asks for. Only four forms mean anything; every other command line is
// ignored and gives the interactive run, as it always has.
#pragma once
#include <string_view>
#include <vector>

namespace degcalc {

enum class Mode { interactive, help, version, batch };

struct Request {
  Mode mode = Mode::interactive;
  std::vector<std::string_view> files;  // of the batch mode; none is standard input
};

// "--help" or "-h" alone, "--version" alone, and "--batch" first with the files after it.
Request read_command_line(int argc, const char* const* argv);

// The text --help writes: what the program does, its uses, statuses and environment.
std::string_view usage_text();

}  // namespace degcalc
