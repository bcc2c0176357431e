// A text screen on the in-memory console, and the check that the console views the screen's
// cells and follows its cursor (a missing notification would leave a real terminal behind).
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/memory/console.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::screen::test_support {

inline ::testing::AssertionResult console_mirrors_screen(const platform::MemoryConsole& console,
                                                         const ScreenState& state) {
  if (!console.display) return ::testing::AssertionSuccess();
  if (console.activated != state.activated)
    return ::testing::AssertionFailure() << "console activated " << console.activated << ", screen activated "
                                         << state.activated;
  if (!state.activated) return ::testing::AssertionSuccess();
  if (console.activated_size.columns != state.width || console.activated_size.rows != state.height)
    return ::testing::AssertionFailure() << "console " << console.activated_size.columns << "x"
                                         << console.activated_size.rows << ", screen " << state.width << "x"
                                         << state.height;
  // The console draws from the screen's own cells: it must hold a view of exactly those.
  if (console.screen.cells.data() != state.cells.data() ||
      console.screen.cells.size() != static_cast<std::size_t>(state.width * state.height))
    return ::testing::AssertionFailure() << "the console does not view the screen's cells";
  if (console.cursor.row != state.row || console.cursor.column != state.column)
    return ::testing::AssertionFailure() << "console cursor (" << console.cursor.row << ", "
                                         << console.cursor.column << "), screen cursor (" << state.row << ", "
                                         << state.column << ")";
  if (console.shape != state.cursor_shape) return ::testing::AssertionFailure() << "cursor shapes differ";
  return ::testing::AssertionSuccess();
}

// The characters of `count` cells from (row, column) of the model.
inline std::string cells(const ScreenState& state, int row, int column, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(state.cell(row, column + i).character);
  return text;
}

inline std::string row_text(const ScreenState& state, int row) { return cells(state, row, 1, state.width); }

// A case's description as a test name: letters and digits kept, everything else '_'.
inline std::string test_name(std::string_view description) {
  std::string name;
  for (char c : description) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

inline std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

struct ScreenSetup {
  int columns = 80;
  int rows = 25;
  platform::Position cursor{1, 1};
  bool stdout_console = true;
  bool stdin_console = true;
  bool display = true;
};

// A console configured as the setup says and a screen set up on it.
struct ScreenOnConsole {
  platform::MemoryConsole console;
  ScreenState state;
  TextScreen screen{state, console};

  explicit ScreenOnConsole(const ScreenSetup& setup = {}) {
    console.size = {setup.columns, setup.rows};
    console.start_cursor = setup.cursor;
    console.stdout_console = setup.stdout_console;
    console.stdin_console = setup.stdin_console;
    console.display = setup.display;
    screen.set_up();
  }

  void put(std::string_view bytes) {
    for (char byte : bytes) screen.put(static_cast<std::uint8_t>(byte));
  }
  // Activates the screen with the cursor at (row, column), as the procedure's first clear does.
  void start_at(int row, int column) {
    screen.clear_screen();
    screen.place_cursor(row, column);
  }
};

}  // namespace degcalc::screen::test_support
