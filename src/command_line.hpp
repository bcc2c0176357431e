// What the command line asks for: the table of the program's options, the reading of a
// command line against it, and the texts --help and a refusal write.
//
// Settled here:
// - Options may stand anywhere among the other arguments (the operands); "--" ends the
//   options, so every argument after it is an operand, even one that begins with "-". A lone
//   "-" is an operand (standard input in batch mode).
// - An argument that begins with "-" and is no option, a switch given a value ("--batch=f"),
//   or an option that lacks its value refuses the whole command line: a one-line message and
//   the usage on standard error, status 2, before anything else is done.
// - Operands are the file modes' files; without --batch or --geo they are ignored, as they
//   always were.
// - The coordinate options (--places) belong to --geo: given without it, they refuse the
//   command line, since the run would not do what they ask. --jobs belongs to both file modes
//   the same way.
// - --help wins over every other request, then --version; the other options pick the mode.
// - Long options are matched whole (no abbreviations); a value follows as "--name=value" or
//   as the next argument. Short options are not bundled.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geo/geo_options.hpp"

namespace degcalc {

enum class Mode { interactive, help, version, batch, geo, refused };

struct Request {
  Mode mode = Mode::interactive;
  std::string_view mode_option;         // the option that chose the mode, for messages
  std::vector<std::string_view> files;  // the operands: the batch mode's files; none is standard input
  std::string refusal;                  // Mode::refused: the one-line message, without its line end
  geo::GeoOptions geo;                  // the coordinate modes' options
  std::string_view geo_option;          // the first coordinate option given, for messages
  unsigned jobs = 0;                    // --jobs: the file modes' threads; 0 is one per core
  std::string_view file_mode_option;    // --jobs when given, for messages
};

// One row of the option table. A new option is a new row in command_line.cpp: its names, the
// name of its value if it takes one, its lines in --help, and what it records in the request.
struct Option {
  std::string_view name;   // "--batch"
  std::string_view alias;  // a short form ("-h"), or empty
  std::string_view value;  // the value's name in --help ("N"); empty for a switch
  std::string_view help;   // its text in --help; lines after the first start with "\n"
  // Records the option (and its value) in the request; a message when the value is refused.
  std::string (*apply)(Request& request, std::string_view option, std::string_view value);
};

std::span<const Option> options();

Request read_command_line(int argc, const char* const* argv);

// True when an argument before "--" is an option (begins with "-" and is not "-" alone).
// Every option leads away from the interactive run (to another mode or to a refusal), so this
// tells, without allocating anything, whether the run is interactive: how memory that runs
// out before the command line is read gets reported.
bool names_an_option(int argc, const char* const* argv);

// The exit status of a refused command line.
inline constexpr int command_line_refused = 2;

// The usage lines that start --help and follow a refusal's message.
std::string_view usage_synopsis();

// The text --help writes: what the program does, its options, statuses and environment.
std::string usage_text();

}  // namespace degcalc
