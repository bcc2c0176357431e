// The option table, the reading of a command line against it, and the usage texts.
#include "command_line.hpp"

#include <algorithm>
#include <array>

namespace degcalc {

namespace {

// --help and --version win over the other modes; two of the others cannot be combined.
std::string choose_mode(Request& request, Mode mode, std::string_view option) {
  // A lower-ranked option that comes later is dropped without a message, so "--help --batch" and
  // "--batch --help" both end in Mode::help.
  auto rank = [](Mode m) { return m == Mode::help ? 2 : m == Mode::version ? 1 : 0; };
  if (rank(request.mode) > rank(mode)) return {};
  // Mode::interactive counts as no mode chosen yet. Repeating an option passes, and so does --geo
  // with --to-dms, since both choose Mode::geo; --batch followed by --geo is refused, naming both.
  if (rank(mode) == 0 && request.mode != Mode::interactive && request.mode != mode)
    return "option '" + std::string(option) + "' cannot be combined with '" +
           std::string(request.mode_option) + "'";
  request.mode = mode;
  // read_option passes the table's name and not the text typed, so -h is recorded as --help.
  request.mode_option = option;
  return {};
}

// Gives each plain mode a function of the shape the table's rows call. The value goes unused
// because read_option passes an empty one for an option that takes none.
template <Mode mode>
std::string select(Request& request, std::string_view option, std::string_view) {
  return choose_mode(request, mode, option);
}

// The coordinate options record their value and remember that one was given.
std::string places(Request& request, std::string_view option, std::string_view value) {
  // Only the first coordinate option is kept, for the message when no coordinate mode was chosen.
  // That check waits until the whole line is read, since "--places 3 --geo" is as good as the
  // other order.
  if (request.geo_option.empty()) request.geo_option = option;
  int number = -1;
  if (value.size() == 1 || value.size() == 2) {
    number = 0;
    // Once -1, the number stays -1, so a digit after a bad character cannot revive it: "x1" and
    // "1x" both end at -1, while "07" gives 7. "16" is read as 16 and falls to the range test
    // below.
    for (const char c : value) number = c >= '0' && c <= '9' && number >= 0 ? number * 10 + (c - '0') : -1;
  }
  if (number < 0 || number > 15)
    return "option '" + std::string(option) + "' takes a number of places from 0 to 15, not '" + std::string(value) + "'";
  request.geo.places = number;
  return {};
}

std::string fields(Request& request, std::string_view option, std::string_view value) {
  if (request.geo_option.empty()) request.geo_option = option;
  // An empty list is the sign of a value that could not be used, so it must be tested before the
  // request goes on.
  request.geo.fields = geo::read_field_list(value);
  if (request.geo.fields.empty())
    return "option '" + std::string(option) + "' takes a list of fields as cut does (2,3 or 1-3), not '" +
           std::string(value) + "'";
  return {};
}

std::string delimiter(Request& request, std::string_view option, std::string_view value) {
  if (request.geo_option.empty()) request.geo_option = option;
  // Both spellings of tab become the one character before the length test, which would otherwise
  // refuse them as three and two bytes.
  if (value == "tab" || value == "\\t") value = "\t";
  // The size counts bytes, so a character that takes several bytes in UTF-8 is refused, as is an
  // empty value. A line feed could never separate fields, because the input is already cut into
  // lines there.
  if (value.size() != 1 || value == "\"" || value == "\n" || value == "\r")
    return "option '" + std::string(option) + "' takes one character (or tab), not '" + std::string(value) + "'";
  request.geo.delimiter = value[0];
  return {};
}

// Chooses the mode itself, so it records no geo_option. The flag is separate from the mode and
// --geo leaves it alone: the two options together write degrees, minutes and seconds in either
// order.
std::string to_dms(Request& request, std::string_view option, std::string_view) {
  request.geo.to_dms = true;
  return choose_mode(request, Mode::geo, option);
}

// That --to-dms is given too is checked at the end of read_command_line, so the two may come in
// either order.
std::string colons(Request& request, std::string_view option, std::string_view) {
  if (request.geo_option.empty()) request.geo_option = option;
  request.geo.colons = true;
  return {};
}

// The threads of the file modes, 1 to 1024.
std::string jobs(Request& request, std::string_view option, std::string_view value) {
  // Kept apart from geo_option because --batch accepts this option as well.
  request.file_mode_option = option;
  unsigned number = 0;
  // The length limit is settled before the loop, which still runs over a longer value. Its
  // unsigned arithmetic may then wrap, but the number is not used once digits is false. "0007"
  // gives 7; "00007" is refused for its length.
  bool digits = !value.empty() && value.size() <= 4;
  for (const char c : value) {
    digits = digits && c >= '0' && c <= '9';
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (!digits || number < 1 || number > 1024)
    return "option '" + std::string(option) + "' takes a number of jobs from 1 to 1024, not '" + std::string(value) + "'";
  // Never 0 here: stream_lines reads 0 as one thread per core, which cannot be asked for by
  // number.
  request.jobs = number;
  return {};
}

// The one list behind both the parsing and --help, in the order --help prints. Each row holds the
// name, the alias, the value's name, the help text and the function that applies it. An empty
// value name means that the option takes no value, and a line feed in the help starts an aligned
// continuation line.
constexpr std::array option_table{
    Option{"--batch", "", "",
           "convert the angles of each FILE in turn (none, or -, is standard\n"
           "input), one \"degrees[,minutes[,seconds]]\" a line, each into one line",
           select<Mode::batch>},
    Option{"--geo", "", "",
           "convert the coordinates of each FILE in turn (none, or -, is\n"
           "standard input), one angle or a pair a line, as people write\n"
           "them (40°26'46\"N, 40:26:46, 40 26 46 W, -73.98, 40.4,-79.9)",
           select<Mode::geo>},
    Option{"--places", "", "N", "--geo's digits after the point, 0 to 15 (default 6: 0.1 m)", places},
    Option{"--to-dms", "", "",
           "as --geo, but write degrees, minutes and seconds\n"
           "(40°26′46.000″N); --places: the seconds' decimals (default 3)",
           to_dms},
    Option{"--colons", "", "", "with --to-dms: the colon form (40:26:46.000N)", colons},
    Option{"--fields", "", "LIST",
           "with --geo: convert only these fields of CSV lines, counted\n"
           "as cut -f counts them (2,3 or 1-3); the rest pass through",
           fields},
    Option{"--delimiter", "", "C", "the character between fields: one byte or tab (default ,)", delimiter},
    Option{"--jobs", "", "N",
           "threads for --batch, --geo and --to-dms on a large regular file\n"
           "(default: one per core; 1 converts line by line); the same output",
           jobs},
    Option{"--help", "-h", "", "write this text and end", select<Mode::help>},
    Option{"--version", "", "", "write the program's name and version and end", select<Mode::version>},
};

// Names match whole, so a shortened one such as "--job" is unknown. The pointer leads into the
// constant table and stays valid for the whole run.
const Option* find_option(std::string_view name) {
  for (const Option& o : option_table)
    if (name == o.name || (!o.alias.empty() && name == o.alias)) return &o;
  return nullptr;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reads one argument that begins with "-"; `next` is the argument after it, taken as the value
// of an option that needs one (`used_next` tells). A message when it is refused.
std::string read_option(Request& request, std::string_view argument, const char* next, bool& used_next) {
  // Only a long option can carry its value after "=": "--places=3" splits into "--places" and "3",
  // while "-h=1" is looked up whole and is unknown. Without "=", npos makes the substr below take
  // the entire argument.
  const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
  const std::string_view name = argument.substr(0, equals);
  const Option* option = find_option(name);
  if (!option) return "unknown option " + quoted(argument);
  if (option->value.empty()) {
    if (equals != std::string_view::npos) return "option " + quoted(name) + " takes no value";
    return option->apply(request, option->name, {});
  }
  if (equals != std::string_view::npos) return option->apply(request, option->name, argument.substr(equals + 1));
  // The next argument is taken as it stands, even when it begins with "-": in "--places --geo",
  // places gets "--geo" as its value and refuses it.
  if (!next) return "option " + quoted(name) + " needs a value (" + std::string(option->value) + ")";
  used_next = true;
  return option->apply(request, option->name, next);
}

// Starts from a fresh request, so nothing from the options read before the refusal is left in it.
Request refused_request(std::string message) {
  Request request;
  request.mode = Mode::refused;
  request.refusal = "degcalc: " + message;
  return request;
}

}  // namespace

std::span<const Option> options() { return option_table; }

// Reads from left to right and stops at the first refusal. Rules that involve two options are
// checked after the loop, when the final mode is known.
Request read_command_line(int argc, const char* const* argv) {
  Request request;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // options_ended is tested first, so after "--" even "--geo" or a second "--" is a file name. A
    // lone "-" is a file too: it names standard input.
    if (options_ended || argument == "-" || !argument.starts_with("-")) {
      request.files.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else {
      bool used_next = false;
      std::string refusal = read_option(request, argument, i + 1 < argc ? argv[i + 1] : nullptr, used_next);
      if (!refusal.empty()) return refused_request(std::move(refusal));
      if (used_next) ++i;
    }
  }
  // Help and version excuse a stray option: "--places 3 --help" still writes the help.
  if (!request.geo_option.empty() && request.mode != Mode::geo && request.mode != Mode::help &&
      request.mode != Mode::version)
    return refused_request("option '" + std::string(request.geo_option) + "' needs --geo or --to-dms");
  // Other modes need no test here: colons also sets geo_option, so the check above has already
  // refused them or let help and version through.
  if (request.geo.colons && !request.geo.to_dms && request.mode == Mode::geo)
    return refused_request("option '--colons' needs --to-dms");
  if (!request.file_mode_option.empty() && request.mode != Mode::batch && request.mode != Mode::geo &&
      request.mode != Mode::help && request.mode != Mode::version)
    return refused_request("option '" + std::string(request.file_mode_option) + "' needs --batch, --geo or --to-dms");
  // Outside the file modes the names are dropped without a message, as the usage text says.
  if (request.mode != Mode::batch && request.mode != Mode::geo) request.files.clear();
  return request;
}

// Looks only at the form, not at the table, so an unknown option or "-5" counts too. After "--"
// everything is a file name, which ends the search.
bool names_an_option(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return false;
    if (argument != "-" && argument.starts_with("-")) return true;
  }
  return false;
}

// Written by hand, unlike the option list below it: a new option needs its place here as well as
// its row in the table.
std::string_view usage_synopsis() {
  return "Usage: degcalc\n"
         "       degcalc --batch [--jobs N] [FILE...]\n"
         "       degcalc --geo [--places N] [--fields LIST [--delimiter C]] [--jobs N] [FILE...]\n"
         "       degcalc --to-dms [--colons] [--places N] [--fields LIST ...] [FILE...]\n"
         "       degcalc --help | -h | --version\n";
}

namespace {

// The options' part of --help, from the table: names and value in a column of their own.
std::string option_lines() {
  constexpr std::size_t column = 18;
  std::string text = "Options:\n";
  for (const Option& o : option_table) {
    std::string names = "  " + (o.alias.empty() ? std::string() : std::string(o.alias) + ", ") + std::string(o.name);
    if (!o.value.empty()) names += " " + std::string(o.value);
    // Pads to the column but leaves at least one blank after a long name: "  --fields LIST" has 15
    // characters and grows to 18, while one of 20 would grow to 21 and push its help text out of
    // line.
    names.resize(std::max(column, names.size() + 1), ' ');
    text += names;
    for (const char c : o.help) text += c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, c);
    text += '\n';
  }
  // "--" has no row in the table, as read_command_line handles it itself. The four characters "
  // --" and 14 blanks fill the column of 18.
  text += "  --" + std::string(column - 4, ' ') +
          "end the options: the arguments after it are FILEs, even\n" + std::string(column, ' ') +
          "one that begins with -\n";
  return text;
}

}  // namespace

std::string usage_text() {
  // The raw strings keep the backslashes of the printf samples as a user would type them. The line
  // feed that opens the first one makes the blank line after the synopsis.
  return std::string(usage_synopsis()) + R"(
Converts an angle in degrees, minutes and seconds to decimal degrees:
degrees + minutes/60 + seconds/3600, computed in 80-bit extended precision,
stored as a single-precision value and shown with at most seven digits.

)" + option_lines() + R"(An argument that begins with - and is no option refuses the command line
(status 2); other arguments are the FILEs of --batch and --geo, ignored otherwise.

On a terminal, degcalc clears the screen, asks for the degrees, the minutes
and the seconds, shows the result and waits for Enter. Answers are edited
with the PC editing keys; Ctrl-C stops the run.

In scripts, with standard input and output redirected, it reads the four
answers (degrees, minutes, seconds and the final Enter) as lines ended by a
carriage return, writes the prompts, answers and result in code page 437
with CR LF line ends, and leaves the terminal alone:
  printf '45\r\n30\r\n0\r\n\r\n' | degcalc > out.txt

Coordinate files (GIS, GPS, survey data): use --geo. Each line holds one
angle or a pair, written with unit marks, colons or blanks, a sign or a
hemisphere letter (N S E W, before or after) on the whole angle; pairs are
separated by a comma, semicolon or tab, or told apart by hemispheres or
marks. Each angle becomes decimal degrees with --places digits (default 6,
about 0.1 m), a pair's values separated as in the input; a line that
cannot be read gives "ERROR: " and the reason (status 1):
  printf '%s\n' "40 26 46" -73:58:56 "40.4462,-79.9822" | degcalc --geo
prints 40.446111, -73.982222 and 40.446200,-79.982200.

Batch mode (--batch) is the program's own answer rules over a file: each
line "degrees[,minutes[,seconds]]" is read as three answers are read, and
its result is what the interactive run shows, seven digits at most, or
"ERROR: " and the message (Overflow, Type mismatch, Redo from start):
  printf '45,30\n10,20,30\n' | degcalc --batch
prints 45.5 and 10.34167. It is not for coordinate files: "-73,58,56" gives
-72.01778 (the minutes and seconds are added to -73, as the program adds
them), and "40 26 46" gives 402646 (blanks inside a number are ignored);
--geo reads them as -73.982222 and 40.446111.

Exit status: 0 a normal end; 1 a run-time error ended the run (--batch, --geo:
a line failed); 2 the command line was refused, or --batch, --geo: a FILE could
not be read, standard output could not be written or memory ran out; 130 the
break key ended the run; 141 --batch, --geo: the reader of the output pipe went
away (silently, as SIGPIPE ends other filters); 255 the floating-point unit
cannot be prepared.

Environment: NO87, when set, selects the software floating-point unit (the
same results); interactively, a value that is not blank is written first.
)";
}

}  // namespace degcalc
