// Text output gives the same screen, console and standard output as writing its bytes one by
// one, on many seeded random texts, positions, geometries and states.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen_fixture.hpp"

namespace degcalc::screen {
namespace {

using test_support::console_mirrors_screen;
using test_support::ScreenOnConsole;
using test_support::ScreenSetup;

// One random case: the screen and its streams, the cursor and modes to start from, and the bytes
// to write. The column may be one past the last, which stands for a pending wrap.
struct Trial {
  ScreenSetup setup;
  int row, column, colour;
  bool echo, edit_codes;
  std::vector<std::uint8_t> text;
};

// Every choice comes from the one generator, so the picks depend on their order: adding or moving
// one changes the trials that follow.
Trial random_trial(std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Trial t;
  t.setup.columns = pick(0, 1) ? 80 : 40;
  const int heights[] = {25, 43, 50};
  t.setup.rows = heights[pick(0, 2)];
  t.setup.stdout_console = pick(0, 5) != 0;
  t.setup.stdin_console = pick(0, 3) != 0;
  t.row = pick(1, t.setup.rows);
  // About a quarter of the trials are forced to the right edge, columns 79 to 81 on an 80-column
  // screen, where wrapping is decided.
  t.column = pick(0, 3) == 0 ? t.setup.columns + 1 - pick(0, 2) : pick(1, t.setup.columns + 1);
  t.colour = pick(0, 31);
  t.echo = pick(0, 3) == 0;
  t.edit_codes = pick(0, 5) == 0;
  // Most texts end within the row or run one byte over: from column 70 of 80, up to 12 bytes are
  // drawn where 11 fit. The others reach 120 bytes and can cross several rows.
  const int length = pick(0, 3) == 0 ? pick(0, 120) : pick(0, t.setup.columns + 2 - t.column);
  const bool with_controls = pick(0, 3) == 0;
  for (int i = 0; i < length; ++i)
    t.text.push_back(static_cast<std::uint8_t>(with_controls && pick(0, 9) == 0 ? pick(0, 0x1F)
                                                                              : pick(0x20, 0xFF)));
  return t;
}

// The clear comes first because it sends the cursor home. The colour follows it, so the cells keep
// the starting attribute and a text written in the wrong one can be noticed.
void prepare(ScreenOnConsole& s, const Trial& t) {
  s.screen.clear_screen();
  s.screen.place_cursor(t.row, t.column);
  s.screen.colour(t.colour);
  s.screen.set_echo(t.echo);
  s.screen.set_edit_codes(t.edit_codes);
  // Set directly in the state, so that the counted column also starts at varied values.
  s.state.redirected_column = static_cast<unsigned>(t.column);
}

::testing::AssertionResult same(const ScreenOnConsole& a, const ScreenOnConsole& b) {
  const ScreenState& x = a.state;
  const ScreenState& y = b.state;
  if (x.cells != y.cells) return ::testing::AssertionFailure() << "cells differ";
  if (x.row != y.row || x.column != y.column)
    return ::testing::AssertionFailure() << "cursor (" << x.row << ", " << x.column << ") against (" << y.row
                                         << ", " << y.column << ")";
  if (x.scroll_count != y.scroll_count) return ::testing::AssertionFailure() << "scroll counts differ";
  if (x.redirected_column != y.redirected_column) return ::testing::AssertionFailure() << "counted columns differ";
  if (x.edit_prefix != y.edit_prefix || x.key_line_on != y.key_line_on)
    return ::testing::AssertionFailure() << "edit prefix or key line differ";
  if (a.console.stdout_bytes != b.console.stdout_bytes) return ::testing::AssertionFailure() << "stdout differs";
  if (a.console.bells != b.console.bells) return ::testing::AssertionFailure() << "bells differ";
  // The two states agree by this point; what remains is whether the first screen's console shows
  // that state.
  return console_mirrors_screen(a.console, x);
}

TEST(TextOutput, IsTheSameAsByteByByteOutput) {
  // The fixed seed repeats the same trials on each run with the same library, so the trial number
  // in a failure message is enough to find the case again.
  std::mt19937 random(20240611);
  int one_pass_candidates = 0;
  constexpr int trials = 5000;
  for (int i = 0; i < trials; ++i) {
    const Trial t = random_trial(random);
    ScreenOnConsole whole(t.setup);
    ScreenOnConsole bytes(t.setup);
    prepare(whole, t);
    prepare(bytes, t);
    whole.screen.put_text(std::span<const std::uint8_t>(t.text));
    for (std::uint8_t byte : t.text) bytes.screen.put(byte);
    ASSERT_TRUE(same(whole, bytes)) << "trial " << i << ": " << t.setup.columns << "x" << t.setup.rows
                                    << " at (" << t.row << ", " << t.column << "), " << t.text.size() << " bytes";
    // Counts the trials with plain text that fits in its row on the console: 11 bytes from column
    // 70 of 80 still count, since 70 - 1 + 11 = 80.
    bool plain = true;
    for (std::uint8_t byte : t.text) plain = plain && byte >= 0x20;
    if (t.setup.stdout_console && !t.edit_codes && plain && !t.text.empty() &&
        t.column - 1 + static_cast<int>(t.text.size()) <= t.setup.columns)
      ++one_pass_candidates;
  }
  // Guards the generator, not the output code: more than 1250 of the 5000 trials must be of this
  // kind, or the comparison would say little about it.
  EXPECT_GT(one_pass_candidates, trials / 4);
}

// Even activation is skipped, so writing nothing leaves the console as it was found.
TEST(TextOutput, AnEmptyTextTouchesNothing) {
  ScreenOnConsole s;
  s.screen.put_text(std::string_view{});
  EXPECT_FALSE(s.console.activated);
  EXPECT_FALSE(s.state.activated);
}

TEST(TextOutput, AStringViewAndItsBytesAgree) {
  ScreenOnConsole a;
  ScreenOnConsole b;
  // The literal is split because a hexadecimal escape takes every hex digit after it, and the "E"
  // would otherwise join \x90. That byte is above 0x7F, so it also checks that characters are
  // taken as unsigned bytes.
  const std::string text = "CONVERSION DE COORDONN\x90" "ES";
  a.screen.put_text(text);
  b.screen.put_text(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  EXPECT_TRUE(same(a, b));
}

}  // namespace
}  // namespace degcalc::screen
