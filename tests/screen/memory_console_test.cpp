// The in-memory console's promises to the tests that lean on it: no hang on an empty key
// queue, keys that arrive after a discard, the end and failure of standard input, and
// strictness about display calls that no correct screen makes.
#include "platform/memory/console.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace degcalc::platform {
namespace {

TEST(MemoryConsole, NextKeyOnAnEmptyQueueThrowsInsteadOfWaiting) {
  MemoryConsole console;
  console.type("a");
  EXPECT_TRUE(console.key_waiting());
  EXPECT_EQ(console.next_key(), (Key{'a', 0}));
  EXPECT_FALSE(console.key_waiting());
  EXPECT_THROW(console.next_key(), NoKeyWaiting);
  EXPECT_EQ(console.key_waits.size(), 2u);
  EXPECT_EQ(console.flushes, 2);
}

TEST(MemoryConsole, DiscardDropsWaitingKeysAndLetsLaterOnesIn) {
  MemoryConsole console;
  console.type("xy");
  console.keys_after_discard.push_back(Key{0x0D, 0x1C});
  console.discard_keys();
  EXPECT_EQ(console.next_key(), (Key{0x0D, 0x1C}));
  EXPECT_FALSE(console.key_waiting());
}

TEST(MemoryConsole, ASlowTypistNeverHasAKeyWaiting) {
  MemoryConsole console;
  console.slow_typist = true;
  console.type("ab");
  EXPECT_FALSE(console.key_waiting());
  EXPECT_EQ(console.next_key().character, 'a');
}

TEST(MemoryConsole, StandardInputEndsOrFails) {
  MemoryConsole ends;
  ends.stdin_bytes = "1\r";
  EXPECT_EQ(ends.read_stdin().value, '1');
  EXPECT_EQ(ends.read_stdin().value, '\r');
  EXPECT_EQ(ends.read_stdin().status, StdinByte::end);
  EXPECT_EQ(ends.read_stdin().status, StdinByte::end);

  MemoryConsole fails;
  fails.stdin_failure = true;
  EXPECT_EQ(fails.read_stdin().status, StdinByte::failure);
}

// A 40 x 25 screen's cells, as the text screen would hand them over.
struct FortyColumns {
  std::vector<Cell> cells = std::vector<Cell>(40 * 25);
  ScreenCells screen() const { return {40, 25, cells, {}}; }
  Cell& at(int row, int column) { return cells[std::size_t((row - 1) * 40 + column - 1)]; }
};

TEST(MemoryConsole, RejectsDisplayCallsBeforeActivationOrOutsideTheGrid) {
  MemoryConsole console;
  FortyColumns forty;
  EXPECT_THROW(console.scrolled(1, 24), ConsoleMisuse);
  EXPECT_THROW(console.place_cursor(1, 1), ConsoleMisuse);
  EXPECT_THROW(console.at(1, 1), ConsoleMisuse);
  EXPECT_THROW(console.activate({40, 25, std::span<const Cell>(forty.cells).first(40), {}}), ConsoleMisuse);
  console.activate(forty.screen());
  EXPECT_NO_THROW(console.place_cursor(25, 41));
  EXPECT_THROW(console.place_cursor(26, 1), ConsoleMisuse);
  EXPECT_THROW(console.at(1, 41), ConsoleMisuse);
  EXPECT_THROW(console.scrolled(1, 26), ConsoleMisuse);
  EXPECT_THROW(console.activate(forty.screen()), ConsoleMisuse);
}

TEST(MemoryConsole, WithoutADisplayEveryDisplayCallDoesNothing) {
  MemoryConsole console;
  console.display = false;
  EXPECT_EQ(console.display_size().columns, 0);
  FortyColumns forty;
  console.activate(forty.screen());
  console.scrolled(99, 99);
  console.show_cursor(CursorShape::normal);
  EXPECT_FALSE(console.activated);
  EXPECT_TRUE(console.shape_history.empty());
}

// The console shows the screen's cells as they are now, and counts the scrolls it hears of.
TEST(MemoryConsole, ShowsTheScreensOwnCells) {
  MemoryConsole console;
  FortyColumns forty;
  console.activate(forty.screen());
  forty.at(2, 3) = {'q', 0x1E};
  forty.at(25, 40) = {'k', 7};
  console.scrolled(1, 24);
  EXPECT_EQ(console.at(2, 3), (Cell{'q', 0x1E}));
  EXPECT_EQ(console.at(25, 40), (Cell{'k', 7}));
  EXPECT_EQ(console.row_text(2), "  q" + std::string(37, ' '));
  EXPECT_EQ(console.scrolls, 1);
}

// The run's text screen ends before the test looks: the console keeps its last screen.
TEST(MemoryConsole, KeepsTheLastScreenWhenTheCellsAreReleased) {
  MemoryConsole console;
  {
    FortyColumns forty;
    console.activate(forty.screen());
    forty.at(25, 40) = {'k', 7};
    console.release_cells();
    forty.at(25, 40) = {'x', 7};  // after the release: not shown
  }
  EXPECT_EQ(console.at(25, 40), (Cell{'k', 7}));
  console.release_cells();
  EXPECT_EQ(console.at(25, 40), (Cell{'k', 7}));
}

}  // namespace
}  // namespace degcalc::platform
