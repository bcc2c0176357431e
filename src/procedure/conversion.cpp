// The conversion procedure as a table of steps, each with the report position that an error
// raised by it shows after the colon of the address.
#include "procedure/conversion.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "input/input_operation.hpp"
#include "numbers/arithmetic.hpp"
#include "screen/print.hpp"

namespace degcalc::procedure {
namespace {

// The procedure's texts, in code page 437 (0x90 is É, 0xA0 á, 0x82 é).
constexpr std::array<std::string_view, 10> texts{
    "",
    "          CONVERSION DE COORDONN\x90" "ES",
    "          de valeurs angulaires \xA0 valeurs d\x82" "cimals:",
    "          Valeurs angulaires:",
    "          Degr\x82" "es..... ",
    "          Minutes..... ",
    "          Seconds..... ",
    "          Valeur decimal:",
    "          Degr\x82" "es......",
    "                          press ENTER to finish",
};

enum class Action : std::uint8_t {
  clear_screen,
  print_line,     // a text, then a line end
  print_text,     // a text, no line end
  print_result,   // the Single `degrees`, then a line end
  colour,         // the foreground colour
  input,          // prompt text, answer into a variable
  formula,        // degrees + minutes / 60 + seconds / 3600 into `degrees`
  end,
};

enum Variable : std::uint8_t { degrees, minutes, seconds, finish_answer, variable_count };

struct Step {
  Action action;
  std::uint8_t argument;  // text index or colour number
  Variable target;        // for input
  std::uint16_t report_position;
};

constexpr std::array<Step, 32> steps{{
    {Action::clear_screen, 0, degrees, 0x0030},
    {Action::print_line, 0, degrees, 0x003C},
    {Action::print_line, 0, degrees, 0x0048},
    {Action::print_line, 0, degrees, 0x0054},
    {Action::colour, 14, degrees, 0x0060},
    {Action::print_line, 1, degrees, 0x006C},
    {Action::print_line, 2, degrees, 0x0078},
    {Action::print_line, 0, degrees, 0x0084},
    {Action::print_line, 0, degrees, 0x0090},
    {Action::colour, 7, degrees, 0x009C},
    {Action::print_line, 3, degrees, 0x00A8},
    {Action::print_line, 0, degrees, 0x00B4},
    {Action::colour, 14, degrees, 0x00C0},
    {Action::input, 4, degrees, 0x00CC},
    {Action::input, 5, minutes, 0x0100},
    {Action::input, 6, seconds, 0x0134},
    {Action::print_line, 0, degrees, 0x0168},
    {Action::print_line, 0, degrees, 0x0174},
    {Action::colour, 9, degrees, 0x0180},
    {Action::formula, 0, degrees, 0x01F4},
    {Action::colour, 7, degrees, 0x0218},
    {Action::print_line, 7, degrees, 0x0224},
    {Action::print_line, 0, degrees, 0x0230},
    {Action::colour, 14, degrees, 0x023C},
    {Action::print_text, 8, degrees, 0x0248},
    {Action::print_result, 0, degrees, 0x0254},
    {Action::colour, 7, degrees, 0x0260},
    {Action::print_line, 0, degrees, 0x026C},
    {Action::print_line, 0, degrees, 0x0278},
    {Action::print_line, 0, degrees, 0x0284},
    {Action::input, 9, finish_answer, 0x0290},
    {Action::end, 0, degrees, 0x02C4},
}};

void run_step(runtime::Program& p, const Step& step, std::array<float, variable_count>& v) {
  screen::TextScreen& s = p.screen;
  const numbers::Arithmetic& arithmetic = *p.arithmetic;
  switch (step.action) {
    case Action::clear_screen: s.clear_screen(); break;
    case Action::print_line: screen::print_text(s, texts[step.argument], screen::Ending::line_end); break;
    case Action::print_text: screen::print_text(s, texts[step.argument], screen::Ending::none); break;
    case Action::print_result:
      screen::print_single(s, arithmetic, p.number_text, v[degrees], screen::Ending::line_end);
      break;
    case Action::colour: s.colour(step.argument); break;
    case Action::input:
      v[step.target] = input::input_single(s, p.console, arithmetic, texts[step.argument]);
      break;
    case Action::formula: {
      const numbers::FormulaResult r = arithmetic.formula(v[degrees], v[minutes], v[seconds]);
      runtime::raise_if(r.error);
      v[degrees] = r.value;
      break;
    }
    case Action::end: runtime::end_operation();
  }
}

}  // namespace

void conversion_procedure(runtime::Program& p) {
  std::array<float, variable_count> variables{};  // start-up zeroes them: +0.0 each
  for (const Step& step : steps) {
    p.run.report_position = step.report_position;
    run_step(p, step, variables);
  }
}

}  // namespace degcalc::procedure
