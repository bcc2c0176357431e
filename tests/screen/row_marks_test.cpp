// The rows the screen marks as changed: after every operation, each row whose cells differ
// from before has its mark raised, on seeded random sequences of text (control bytes and edit
// codes among it), clears, cursor moves, colours, the key line and the output channel. The
// console compares only marked rows, so a row changed without its mark stays stale on the
// terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "screen_fixture.hpp"

namespace degcalc::screen {
namespace {

using test_support::ScreenOnConsole;
using test_support::ScreenSetup;

// The first row whose cells changed while its mark stayed, or 0.
int unmarked_row(const ScreenState& before, const ScreenState& after) {
  for (int row = 1; row <= after.height; ++row) {
    const bool changed = !std::equal(&before.cell(row, 1), &before.cell(row, before.width) + 1, &after.cell(row, 1));
    if (changed && before.row_versions[std::size_t(row - 1)] == after.row_versions[std::size_t(row - 1)]) return row;
  }
  return 0;
}

TEST(RowMarks, EveryChangedRowIsMarked) {
  std::mt19937 random(20261225);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int trial = 0; trial < 300; ++trial) {
    ScreenSetup setup;
    setup.columns = pick(0, 1) ? 80 : 40;
    const int heights[] = {25, 43, 50};
    setup.rows = heights[pick(0, 2)];
    ScreenOnConsole s(setup);
    s.screen.clear_screen();
    for (int step = 0; step < 60; ++step) {
      const ScreenState before = s.state;
      const int operation = pick(0, 9);
      std::string what;
      if (operation <= 3) {
        std::vector<std::uint8_t> text(static_cast<std::size_t>(pick(0, 120)));
        for (std::uint8_t& byte : text) byte = static_cast<std::uint8_t>(pick(0, 4) == 0 ? pick(0, 0x1F) : pick(0x20, 0xFF));
        s.screen.set_edit_codes(pick(0, 4) == 0);
        s.screen.put_text(std::span<const std::uint8_t>(text));
        what = "text of " + std::to_string(text.size()) + " bytes";
      } else if (operation == 4) {
        s.screen.clear_screen();
        what = "clear";
      } else if (operation == 5) {
        s.screen.place_cursor(pick(1, setup.rows), pick(1, setup.columns + 1));
        what = "cursor";
      } else if (operation == 6) {
        s.screen.colour(pick(0, 31), pick(0, 15));
        what = "colour";
      } else if (operation == 7) {
        s.screen.toggle_key_line();
        what = "key line";
      } else if (operation == 8) {
        std::string bytes(static_cast<std::size_t>(pick(0, 90)), 'x');
        for (char& byte : bytes) byte = pick(0, 5) == 0 ? "\r\n\a"[pick(0, 2)] : static_cast<char>(pick(0x20, 0x7E));
        s.screen.channel_write(bytes);
        what = "channel";
      } else {
        s.screen.line_end();
        what = "line end";
      }
      const int row = unmarked_row(before, s.state);
      ASSERT_EQ(row, 0) << "trial " << trial << ", step " << step << " (" << what << "): row " << row
                        << " changed without its mark";
    }
  }
}

}  // namespace
}  // namespace degcalc::screen
