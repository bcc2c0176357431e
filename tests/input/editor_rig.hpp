// A text screen on the in-memory console for the line editor and input operation tests, with
// the PC keys by name and key scripts written as text and keys in order.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/memory/console.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::input::test {

using platform::Key;

namespace keys {
inline constexpr Key enter{13, 0x1C};
inline constexpr Key ctrl_enter{10, 0x1C};
inline constexpr Key backspace{8, 0x0E};
inline constexpr Key ctrl_backspace{127, 0x0E};
inline constexpr Key tab{9, 0x0F};
inline constexpr Key esc{27, 0x01};
inline constexpr Key left{0, 0x4B};
inline constexpr Key right{0, 0x4D};
inline constexpr Key up{0, 0x48};
inline constexpr Key down{0, 0x50};
inline constexpr Key home{0, 0x47};
inline constexpr Key end{0, 0x4F};
inline constexpr Key pg_up{0, 0x49};
inline constexpr Key pg_dn{0, 0x51};
inline constexpr Key ins{0, 0x52};
inline constexpr Key del{0, 0x53};
inline constexpr Key ctrl_left{0, 0x73};
inline constexpr Key ctrl_right{0, 0x74};
inline constexpr Key ctrl_end{0, 0x75};
inline constexpr Key ctrl_home{0, 0x77};
inline constexpr Key ctrl_pg_dn{0, 0x76};
inline constexpr Key ctrl_pg_up{0, 0x84};
inline constexpr Key ctrl_up{0, 0x8D};
inline constexpr Key shift_tab{0, 0x0F};
inline constexpr Key alt_a{0, 0x1E};
inline constexpr Key alt_1{0, 0x78};
inline constexpr Key alt_backspace{0, 0x0E};
inline constexpr Key shift_f1{0, 0x54};
inline constexpr Key ctrl_f12{0, 0x8A};
inline constexpr Key f1{0, 0x3B};
inline constexpr Key f10{0, 0x44};
inline constexpr Key f11{0, 0x85};
inline constexpr Key f12{0, 0x86};
inline constexpr Key ctrl_a{1, 0x1E};
inline constexpr Key ctrl_c{3, 0x2E};
inline constexpr Key ctrl_g{7, 0x22};
inline constexpr Key ctrl_l{12, 0x26};
inline constexpr Key ctrl_r{18, 0x13};
inline constexpr Key ctrl_t{20, 0x14};
inline constexpr Key ctrl_z{26, 0x2C};
inline constexpr Key ctrl_break{0, 0};
}  // namespace keys

// A key script: typed text (each byte a key with that character) and keys, in order.
using Stroke = std::variant<std::string_view, Key>;
using Script = std::vector<Stroke>;

struct Streams {
  bool stdin_console = true;
  bool stdout_console = true;
};

class Rig {
 public:
  explicit Rig(Streams streams = {}, platform::Size size = {80, 25}) {
    console.stdin_console = streams.stdin_console;
    console.stdout_console = streams.stdout_console;
    console.size = size;
    // Each key arrives after a wait, so the cursor at each wait shows the key before it
    // carried out; tests of typing ahead switch this off.
    console.slow_typist = true;
    screen.set_up();
    screen.clear_screen();
  }

  void press(const Script& script) {
    for (const Stroke& stroke : script) {
      if (const auto* text = std::get_if<std::string_view>(&stroke)) console.type(*text);
      else console.keys.push_back(std::get<Key>(stroke));
    }
  }

  // The screen cursor before a prompt or a line.
  void at(int row, int column) { screen.place_cursor(row, column); }

  // A row as the console shows it, trailing blanks removed.
  std::string row(int r) const {
    std::string text = console.row_text(r);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  platform::Position cursor() const { return {state.row, state.column}; }
  // Where the cursor stood, and in which shape, when the editor waited for its last key.
  platform::KeyWait last_wait() const { return console.key_waits.back(); }

  // Bells through the console, or as byte 7 on redirected standard output.
  int bells() const {
    int n = console.bells;
    for (char c : console.stdout_bytes) n += c == '\x07';
    return n;
  }

  platform::MemoryConsole console;
  screen::ScreenState state;
  screen::TextScreen screen{state, console};
};

// Positions compared as (row, column) pairs.
inline std::pair<int, int> cell(int row, int column) { return {row, column}; }
inline std::pair<int, int> cell_of(platform::Position p) { return {p.row, p.column}; }

inline std::string repeat(char c, std::size_t n) { return std::string(n, c); }

}  // namespace degcalc::input::test
