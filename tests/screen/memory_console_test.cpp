// The in-memory console's promises to the tests that lean on it: no hang on an empty key
// queue, keys that arrive after a discard, the end and failure of standard input, and
// strictness about display calls that no correct screen makes.
#include "platform/memory/console.hpp"

#include <gtest/gtest.h>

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
  fails.stdin_failure = 5;
  const StdinByte failure = fails.read_stdin();
  EXPECT_EQ(failure.status, StdinByte::failure);
  EXPECT_EQ(failure.error_number, 5);
}

TEST(MemoryConsole, RejectsDisplayCallsBeforeActivationOrOutsideTheGrid) {
  MemoryConsole console;
  EXPECT_THROW(console.write_cell(1, 1, 'a', 7), ConsoleMisuse);
  EXPECT_THROW(console.place_cursor(1, 1), ConsoleMisuse);
  console.activate(40, 25);
  EXPECT_NO_THROW(console.place_cursor(25, 41));
  EXPECT_THROW(console.place_cursor(26, 1), ConsoleMisuse);
  EXPECT_THROW(console.write_cell(1, 41, 'a', 7), ConsoleMisuse);
  EXPECT_THROW(console.scroll_up(1, 26, 7), ConsoleMisuse);
  EXPECT_THROW(console.activate(40, 25), ConsoleMisuse);
}

TEST(MemoryConsole, WithoutADisplayEveryDisplayCallDoesNothing) {
  MemoryConsole console;
  console.display = false;
  EXPECT_EQ(console.display_size().columns, 0);
  console.activate(80, 25);
  console.write_cell(99, 99, 'a', 7);
  console.show_cursor(CursorShape::normal);
  EXPECT_FALSE(console.activated);
  EXPECT_TRUE(console.shape_history.empty());
}

TEST(MemoryConsole, ScrollMovesRowsUpAndFillsTheBottom) {
  MemoryConsole console;
  console.activate(40, 25);
  console.write_cell(2, 3, 'q', 0x1E);
  console.write_cell(25, 1, 'k', 7);
  console.scroll_up(1, 24, 0x0E);
  EXPECT_EQ(console.at(1, 3), (GridCell{'q', 0x1E}));
  EXPECT_EQ(console.at(24, 1), (GridCell{' ', 0x0E}));
  EXPECT_EQ(console.at(25, 1), (GridCell{'k', 7}));
}

}  // namespace
}  // namespace degcalc::platform
