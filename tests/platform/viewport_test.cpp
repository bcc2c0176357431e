// The viewport rule at its edges: the rows and columns where the view starts to move, the
// pending wrap, the kept key line, and displays at least as large as the screen.
#include "platform/viewport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace degcalc::platform {
namespace {

struct Case {
  const char* name;
  Size screen;
  Size display;
  Position cursor;
  bool keep_last_row;
  int top, left;
  Position shown;  // where the display shows the cursor
  bool kept;
};

const Case cases[] = {
    {"larger display shows it all", {80, 25}, {100, 30}, {25, 81}, true, 0, 0, {25, 80}, false},
    {"one row short, cursor on the last row it shows", {80, 25}, {80, 24}, {24, 1}, false, 0, 0, {24, 1}, false},
    {"one row short, cursor on the screen's last row", {80, 25}, {80, 24}, {25, 1}, false, 1, 0, {24, 1}, false},
    {"key line kept, cursor just above the window's end", {80, 25}, {80, 24}, {23, 1}, true, 0, 0, {23, 1}, true},
    {"key line kept, cursor one row lower", {80, 25}, {80, 24}, {24, 1}, true, 1, 0, {23, 1}, true},
    {"key line kept, cursor on the key line", {80, 25}, {80, 24}, {25, 7}, true, 1, 0, {24, 7}, true},
    {"one-row display keeps no key line", {80, 25}, {80, 1}, {25, 1}, true, 24, 0, {1, 1}, false},
    {"same height keeps no key line", {80, 25}, {80, 25}, {25, 1}, true, 0, 0, {25, 1}, false},
    {"narrow display, cursor in its last column", {80, 25}, {40, 25}, {1, 40}, false, 0, 0, {1, 40}, false},
    {"narrow display, cursor one column on", {80, 25}, {40, 25}, {1, 41}, false, 0, 1, {1, 40}, false},
    {"narrow display, pending wrap", {80, 25}, {40, 25}, {3, 81}, false, 0, 40, {3, 40}, false},
    {"pending wrap on a full-width display", {80, 25}, {80, 25}, {3, 81}, false, 0, 0, {3, 80}, false},
    {"both short, cursor at the far corner", {80, 25}, {30, 10}, {25, 80}, false, 15, 50, {10, 30}, false},
};

class ViewportRule : public testing::TestWithParam<Case> {};

TEST_P(ViewportRule, FollowsTheCursor) {
  const Case& c = GetParam();
  const Viewport view = follow_cursor(c.screen, c.display, c.cursor, c.keep_last_row);
  EXPECT_EQ(view.top, c.top);
  EXPECT_EQ(view.left, c.left);
  EXPECT_EQ(view.last_row_kept, c.kept);
  const Position shown = view.cursor_shown(c.cursor);
  EXPECT_EQ(shown.row, c.shown.row);
  EXPECT_EQ(shown.column, c.shown.column);
  // The cursor's cell is the one the display shows there.
  const int shown_column = std::min(c.cursor.column, c.screen.columns);
  EXPECT_EQ(view.screen_row(shown.row), c.cursor.row);
  EXPECT_EQ(view.screen_column(shown.column), shown_column);
}

INSTANTIATE_TEST_SUITE_P(Edges, ViewportRule, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// With the key line kept, every display row maps to its own screen row: the window's rows
// above, the screen's last row on the display's last.
TEST(Viewport, KeptKeyLineMapsEveryRowOnce) {
  const Viewport view = follow_cursor({80, 25}, {80, 10}, {20, 1}, true);
  ASSERT_TRUE(view.last_row_kept);
  for (int row = 1; row < 10; ++row) EXPECT_EQ(view.screen_row(row), 11 + row) << row;
  EXPECT_EQ(view.screen_row(10), 25);
}

}  // namespace
}  // namespace degcalc::platform
