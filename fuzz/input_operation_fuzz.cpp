// Fuzz target for the line editor and the input operation: the procedure's four input steps
// run on the in-memory console, fed redirected standard input bytes (or, in one mode, keys),
// until they end as a run can: four accepted answers, the end of input (error 62) or the
// break key. Afterwards the console's cells must match the screen model and the cursor must
// be on the screen.
//
// The first two bytes choose the set-up; the rest are the input:
//   byte 0: bit 0 keys instead of bytes, bit 1 standard output is the console, bit 2 no
//           display, bit 3 a 40-column terminal, bits 4-5 the terminal's rows (25, 43, 50,
//           24), bit 6 the software unit, bit 7 the screen cleared first (as the procedure
//           does) instead of starting where the shell left the cursor;
//   byte 1: bits 0-4 the start column - 1, bit 5 keys arrive one by one (no typing ahead),
//           bits 6-7 the start row among 1, 12, the last row of the window, the last row.
// In key mode each key is two bytes: its character and its PC code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "input/input_operation.hpp"
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"
#include "platform/memory/console.hpp"
#include "errors/run_error.hpp"
#include "screen/text_screen.hpp"

namespace {

using degcalc::platform::MemoryConsole;

// The procedure's four prompts: degrees, minutes, seconds and the closing wait.
constexpr std::string_view prompts[] = {
    "          Degr\x82" "es..... ",
    "          Minutes..... ",
    "          Seconds..... ",
    "                          press ENTER to finish",
};

const degcalc::numbers::Arithmetic& chosen_arithmetic(bool software) {
  if (software || !degcalc::numbers::hardware_unit_present()) return degcalc::numbers::software_arithmetic();
  return degcalc::numbers::hardware_arithmetic();
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "input operation fault: %s\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) fault(what);
}

enum class Ending { four_answers, input_past_end, break_key, keys_used_up };

struct SetUp {
  bool keys;
  bool stdout_console;
  bool display;
  int columns;
  int rows;
  bool software;
  bool clear_first;
  int start_column;
  bool slow_typist;
  int start_row_choice;
};

SetUp read_set_up(std::uint8_t first, std::uint8_t second) {
  static constexpr int terminal_rows[] = {25, 43, 50, 24};
  SetUp s{};
  s.keys = first & 0x01;
  s.stdout_console = first & 0x02;
  s.display = !(first & 0x04);
  s.columns = first & 0x08 ? 40 : 80;
  s.rows = terminal_rows[(first >> 4) & 3];
  s.software = first & 0x40;
  s.clear_first = first & 0x80;
  s.start_column = 1 + (second & 0x1F) * s.columns / 32;
  s.slow_typist = second & 0x20;
  s.start_row_choice = second >> 6;
  return s;
}

int start_row(const SetUp& s) {
  const int rows = s.rows < 25 ? 25 : s.rows;
  const int choices[] = {1, 12, rows - 1, rows};
  return choices[s.start_row_choice];
}

void configure(MemoryConsole& console, const SetUp& s, const std::uint8_t* input, std::size_t size) {
  console.size = {s.columns, s.rows};
  console.start_cursor = {start_row(s) > s.rows ? s.rows : start_row(s), s.start_column};
  console.display = s.display;
  console.stdin_console = s.keys;
  console.stdout_console = s.stdout_console;
  console.slow_typist = s.slow_typist;
  if (s.keys) {
    for (std::size_t i = 0; i + 1 < size; i += 2) console.keys.push_back({input[i], input[i + 1]});
  } else {
    console.stdin_bytes.assign(reinterpret_cast<const char*>(input), size);
  }
}

Ending run_inputs(degcalc::screen::TextScreen& screen, MemoryConsole& console, const SetUp& s) {
  const auto& arithmetic = chosen_arithmetic(s.software);
  try {
    screen.set_up();
    if (s.clear_first) {
      screen.clear_screen();
      screen.colour(14);
    }
    for (std::string_view prompt : prompts) degcalc::input::input_single(screen, console, arithmetic, prompt);
    return Ending::four_answers;
  } catch (const degcalc::errors::RunError& error) {
    check(error.code == degcalc::errors::error_input_past_end, "run-time error other than 62 escaped");
    return Ending::input_past_end;
  } catch (const degcalc::errors::BreakStop&) {
    return Ending::break_key;
  } catch (const degcalc::platform::NoKeyWaiting&) {
    check(s.keys, "a key was taken while standard input is redirected");
    return Ending::keys_used_up;
  }
}

void check_ending(Ending ending, const MemoryConsole& console, const SetUp& s) {
  if (s.keys) return;
  if (ending == Ending::input_past_end)
    check(console.stdin_position == console.stdin_bytes.size(), "error 62 before the input ran out");
  if (ending == Ending::break_key)
    check(console.stdin_position > 0 && console.stdin_bytes[console.stdin_position - 1] == 3,
          "break without a byte 3");
}

// The cells the console was told must be the cells of the model, and the cursor on screen.
void check_screen(const degcalc::screen::ScreenState& state, const MemoryConsole& console) {
  check(state.row >= 1 && state.row <= state.height, "cursor row off the screen");
  check(state.column >= 1 && state.column <= state.width + 1, "cursor column off the screen");
  if (!console.activated) return;
  check(console.activated_size.columns == state.width && console.activated_size.rows == state.height,
        "console activated with another size than the screen's");
  for (int row = 1; row <= state.height; ++row)
    for (int column = 1; column <= state.width; ++column) {
      const auto& told = console.at(row, column);
      const auto& model = state.cell(row, column);
      check(told.character == model.character && told.attribute == model.attribute,
            "console cell differs from the screen model");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const SetUp s = read_set_up(data[0], data[1]);
  MemoryConsole console;
  configure(console, s, data + 2, size - 2);
  degcalc::screen::ScreenState state;
  degcalc::screen::TextScreen screen(state, console);
  const Ending ending = run_inputs(screen, console, s);
  check_ending(ending, console, s);
  check_screen(state, console);
  return 0;
}
