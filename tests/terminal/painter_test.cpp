// The painter's bytes fed to libvterm: after every update the terminal shows the text screen
// (glyphs, RGB colours, blink, cursor), on terminals of the screen's size, larger and smaller;
// updates send only what changed.
#include "platform/posix/painter.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "virtual_terminal.hpp"

namespace degcalc::platform::posix {
namespace {

using terminal_test::VirtualTerminal;

bool is_blank(std::uint8_t c) { return c == 0x20 || c == 0x00 || c == 0xFF; }

// The sixteen PC colours as RGB, from the colour table of the text screen.
constexpr std::uint32_t pc_rgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The nearest entries of the 256-colour palette, worked out by hand: the cube's levels are
// 0, 95, 135, 175, 215, 255 (entry 16 + 36 r + 6 g + b), the grey ramp's 8, 18, ..., 238
// (entries 232 to 255). 0x55 is nearest level 1 (95), 0xAA level 3 (175), 0xFF level 5; the
// two greys are nearer the ramp (0x555555 to 88, entry 240; 0xAAAAAA to 168, entry 248)
// than the cube (95 and 175, both further off in all three components).
struct Nearest256 {
  const char* name;
  int colour;
  int entry;
};
constexpr Nearest256 nearest_256[] = {
    {"black", 0, 16},         {"blue", 1, 19},           {"green", 2, 34},
    {"cyan", 3, 37},          {"red", 4, 124},           {"magenta", 5, 127},
    {"brown", 6, 130},        {"light_grey", 7, 248},    {"dark_grey", 8, 240},
    {"light_blue", 9, 63},    {"light_green", 10, 83},   {"light_cyan", 11, 87},
    {"light_red", 12, 203},   {"light_magenta", 13, 207}, {"yellow", 14, 227},
    {"bright_white", 15, 231},
};
void PrintTo(const Nearest256& n, std::ostream* out) { *out << n.name; }

// A text screen model, a painter and a libvterm terminal wired together.
struct Rig {
  Rig(int terminal_rows, int terminal_columns, int columns, int rows, TerminalStyle style = {})
      : painter(style), vt(terminal_rows, terminal_columns), columns(columns), rows(rows),
        cells(std::size_t(columns * rows)), versions(std::size_t(rows)) {
    std::string out;
    painter.start(terminal_rows, terminal_columns, 0, out);
    vt.feed(out);
  }

  // A cell to change: its row is marked as changed, as the text screen marks it.
  Cell& cell(int row, int column) {
    ++versions[std::size_t(row - 1)];
    return cells[std::size_t((row - 1) * columns + column - 1)];
  }
  const Cell& at(int row, int column) const { return cells[std::size_t((row - 1) * columns + column - 1)]; }

  void text(int row, int column, std::string_view s, std::uint8_t attribute) {
    for (char c : s) cell(row, column++) = {static_cast<std::uint8_t>(c), attribute};
  }

  void scroll(int top, int bottom, std::uint8_t fill) {
    for (int r = top; r < bottom; ++r)
      for (int c = 1; c <= columns; ++c) cell(r, c) = cell(r + 1, c);
    for (int c = 1; c <= columns; ++c) cell(bottom, c) = {0x20, fill};
    painter.scrolled(top, bottom);
  }

  std::size_t paint() {
    out.clear();
    painter.paint({{columns, rows, cells, versions}, cursor_row, cursor_column, shape}, out);
    vt.feed(out);
    return out.size();
  }

  // Compares every terminal cell with the screen cell it should show.
  void check(const std::string& context) {
    const int left = painter.viewport_left();
    for (int r = 1; r <= vt.rows(); ++r) {
      for (int c = 1; c <= vt.columns(); ++c) {
        const auto look = vt.cell(r, c);
        if (r > rows || c > columns) {
          ASSERT_EQ(look.text, " ") << context << " outside the screen at " << r << "," << c;
          ASSERT_TRUE(look.default_background) << context << " outside at " << r << "," << c;
          continue;
        }
        const Cell& want = at(painter.screen_row_shown(r), c + left);
        const std::string glyph(painter.style().utf8 ? cp437_glyph_utf8(want.character)
                                                     : std::string_view(&ascii_of(want), 1));
        ASSERT_EQ(look.text, is_blank(want.character) ? " " : glyph)
            << context << " at " << r << "," << c;
        ASSERT_EQ(look.background, pc_rgb[want.attribute >> 4 & 7])
            << context << " at " << r << "," << c;
        if (!is_blank(want.character)) {
          ASSERT_EQ(look.foreground, pc_rgb[want.attribute & 15])
              << context << " at " << r << "," << c;
          ASSERT_EQ(look.blink, (want.attribute & 0x80) != 0) << context << " at " << r << "," << c;
        }
      }
    }
    const auto cur = vt.cursor();
    int cursor_shown_on = 0;
    for (int r = 1; r <= std::min(vt.rows(), rows); ++r)
      if (painter.screen_row_shown(r) == cursor_row) cursor_shown_on = r;
    ASSERT_EQ(cur.row, cursor_shown_on) << context << ": the cursor's row is not shown";
    ASSERT_EQ(cur.column, std::min(cursor_column, columns) - left) << context;
    ASSERT_EQ(cur.visible, shape != CursorShape::hidden) << context;
    if (shape != CursorShape::hidden) {
      ASSERT_EQ(cur.shape, shape == CursorShape::insert ? 1 : 2) << context;  // block, underline
      ASSERT_TRUE(cur.blinking) << context;
    }
  }

  static const char& ascii_of(const Cell& c) {
    static char stand_in;
    stand_in = cp437_glyph_ascii(c.character);
    return stand_in;
  }

  Painter painter;
  VirtualTerminal vt;
  int columns, rows;
  std::vector<Cell> cells;
  std::vector<std::uint32_t> versions;  // per row, raised by cell()
  int cursor_row = 1, cursor_column = 1;
  CursorShape shape = CursorShape::hidden;
  std::string out;
};

// What the program shows at its end, for the whole-screen cases.
void draw_final_screen(Rig& rig) {
  for (auto& c : rig.cells) c = {0x20, 0x07};
  for (auto& v : rig.versions) ++v;
  rig.text(4, 1, "          CONVERSION DE COORDONN\x90" "ES", 0x0E);
  rig.text(5, 1, "          de valeurs angulaires \xA0 valeurs d\x82" "cimals:", 0x0E);
  rig.text(8, 1, "          Valeurs angulaires:", 0x07);
  rig.text(10, 1, "          Degr\x82" "es..... 45", 0x0E);
  rig.text(11, 1, "          Minutes..... 30", 0x0E);
  rig.text(12, 1, "          Seconds..... 0", 0x0E);
  rig.text(15, 1, "          Valeur decimal:", 0x07);
  rig.text(17, 1, "          Degr\x82" "es...... 45.5 ", 0x0E);
  rig.text(21, 1, "                          press ENTER to finish", 0x07);
  rig.cursor_row = 22;
  rig.cursor_column = 1;
}

struct Geometry {
  int terminal_rows, terminal_columns, columns, rows;
};
std::string name_of(const Geometry& g) {
  return std::to_string(g.terminal_columns) + "x" + std::to_string(g.terminal_rows) + "_screen_" +
         std::to_string(g.columns) + "x" + std::to_string(g.rows);
}
void PrintTo(const Geometry& g, std::ostream* out) { *out << name_of(g); }

class PainterGeometry : public ::testing::TestWithParam<Geometry> {};

// Seeded random changes: cells, scrolls, clears, cursor moves and shapes.
TEST_P(PainterGeometry, TerminalShowsTheScreenAfterEveryUpdate) {
  const Geometry g = GetParam();
  Rig rig(g.terminal_rows, g.terminal_columns, g.columns, g.rows);
  std::mt19937 random(20240601u + unsigned(g.terminal_rows * 1000 + g.terminal_columns));
  const std::uint8_t characters[] = {0x20, 0x00, 0xFF, 'A', 'z', '5', 0x82, 0xB0, 0xC4, 0xDB,
                                     0x01, 0x08, 0x90, '.', ' '};
  const std::uint8_t attributes[] = {0x07, 0x0E, 0x1F, 0x8E, 0x70, 0x4C, 0x09};
  auto pick = [&](auto& from) { return from[random() % std::size(from)]; };
  for (int round = 0; round < 300; ++round) {
    const int writes = int(random() % 40);
    for (int i = 0; i < writes; ++i) {
      const std::uint8_t attribute = random() % 8 == 0 ? std::uint8_t(random()) : pick(attributes);
      rig.cell(int(random() % g.rows) + 1, int(random() % g.columns) + 1) = {pick(characters),
                                                                             attribute};
    }
    if (random() % 5 == 0)
      for (int n = int(random() % 3) + 1; n > 0; --n) rig.scroll(1, g.rows - 1, pick(attributes));
    if (random() % 9 == 0) {
      const int top = int(random() % g.rows) + 1;
      const int bottom = top + int(random() % (g.rows - top + 1));
      const std::uint8_t attribute = pick(attributes);
      for (int r = top; r <= bottom; ++r)
        for (int c = 1; c <= g.columns; ++c) rig.cell(r, c) = {0x20, attribute};
    }
    rig.cursor_row = int(random() % g.rows) + 1;
    rig.cursor_column = int(random() % (g.columns + 1)) + 1;
    rig.shape = static_cast<CursorShape>(random() % 3);
    rig.paint();
    rig.check("round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PainterGeometry,
    ::testing::Values(Geometry{25, 80, 80, 25}, Geometry{24, 80, 80, 25},
                      Geometry{30, 100, 80, 25}, Geometry{25, 60, 80, 25},
                      Geometry{20, 50, 80, 25}, Geometry{50, 80, 80, 50},
                      Geometry{25, 40, 40, 25}, Geometry{43, 132, 80, 43}),
    [](const auto& info) { return name_of(info.param); });

// One row short: the last row shows the key line while the last screen row holds it; the
// rows above follow the cursor through the text window, scrolls included.
TEST(Painter, ShortTerminalKeepsItsLastRowForTheKeyLine) {
  Rig rig(24, 80, 80, 25);
  rig.text(4, 11, "TITLE", 0x0E);
  rig.cursor_row = 10;
  rig.paint();
  rig.check("key line off");
  EXPECT_EQ(rig.vt.row_text(24), "");
  rig.text(25, 1, "1       2", 0x07);
  rig.paint();
  rig.check("key line on");
  EXPECT_EQ(rig.vt.row_text(24), "1       2");
  EXPECT_EQ(rig.vt.row_text(4), "          TITLE");
  rig.cursor_row = 24;
  rig.text(24, 1, "bottom", 0x07);
  rig.paint();
  rig.check("cursor on the text window's bottom row");
  EXPECT_EQ(rig.vt.row_text(23), "bottom");
  rig.scroll(1, 24, 0x07);
  rig.text(24, 1, "new", 0x07);
  rig.paint();
  rig.check("after a scroll");
  EXPECT_EQ(rig.vt.row_text(22), "bottom");
  EXPECT_EQ(rig.vt.row_text(24), "1       2");
  rig.text(25, 1, "         ", 0x07);
  rig.paint();
  rig.check("key line off again");
}

// The painter compares only the rows the screen marked: a cell changed without its mark is
// left as it is, and drawn once its row is marked.
TEST(Painter, ComparesOnlyTheRowsMarkedAsChanged) {
  Rig rig(25, 80, 80, 25);
  rig.text(3, 5, "abc", 0x07);
  rig.paint();
  rig.cells[std::size_t(2 * 80 + 4)] = {'x', 0x07};  // row 3, column 5, not marked
  EXPECT_EQ(rig.paint(), 0u);
  EXPECT_EQ(rig.vt.cell(3, 5).text, "a");
  ++rig.versions[2];
  EXPECT_GT(rig.paint(), 0u);
  rig.check("after the mark");
}

// Bytes of unknown effect: every row is compared again, marked or not.
TEST(Painter, AfterForgettingEveryRowIsComparedAgain) {
  Rig rig(25, 80, 80, 25);
  rig.text(3, 5, "abc", 0x07);
  rig.text(20, 1, "xyz", 0x1E);
  rig.paint();
  rig.vt.feed("\x1b[H\x1b[2J");  // the terminal cleared behind the painter's back
  rig.painter.forget();
  rig.paint();
  rig.check("after forget");
}

TEST(Painter, NothingChangedWritesNothing) {
  Rig rig(25, 80, 80, 25);
  draw_final_screen(rig);
  rig.paint();
  EXPECT_EQ(rig.paint(), 0u);
  rig.shape = CursorShape::normal;
  rig.paint();
  EXPECT_EQ(rig.paint(), 0u);
}

TEST(Painter, TypingOneCharacterWritesAFewBytes) {
  Rig rig(25, 80, 80, 25);
  draw_final_screen(rig);
  rig.cursor_row = 10;
  rig.cursor_column = 27;
  rig.shape = CursorShape::normal;
  rig.paint();
  rig.cell(10, 27) = {'7', 0x0E};
  rig.cursor_column = 28;
  EXPECT_LE(rig.paint(), 20u) << rig.out;  // the colour, the digit; the cursor is in place
  rig.cell(10, 28) = {'5', 0x0E};
  rig.cursor_column = 29;
  EXPECT_EQ(rig.paint(), 1u) << rig.out;  // the colour is still set
  rig.check("after typing");
  rig.cursor_column = 27;
  EXPECT_LE(rig.paint(), 4u) << rig.out;  // Left twice: CSI 2 D
}

// Letters blanked in one row: a run of blanks that reaches the terminal's edge is erased
// with EL from four changed cells, one inside the row with ECH from ten; fewer go as spaces.
// The run counts only the changed cells, however many unchanged blanks follow them.
struct BlankedRun {
  const char* name;
  int text_to;       // the row holds letters in columns 1..text_to before
  int blank_from;    // then columns blank_from..blank_to are blanked
  int blank_to;
  const char* erase;  // the erase sequence the update holds, or "" for spaces only
};
void PrintTo(const BlankedRun& run, std::ostream* out) { *out << run.name; }

class BlankedRuns : public ::testing::TestWithParam<BlankedRun> {};

TEST_P(BlankedRuns, EraseOnlyWhereItIsCheaper) {
  const BlankedRun& run = GetParam();
  Rig rig(25, 80, 80, 25);
  for (int c = 1; c <= run.text_to; ++c) rig.cell(5, c) = {std::uint8_t('a' + c % 26), 0x07};
  rig.paint();
  for (int c = run.blank_from; c <= run.blank_to; ++c) rig.cell(5, c) = {0x20, 0x07};
  rig.paint();
  const std::string out = rig.out;
  rig.check(run.name);
  const bool el = out.find("\x1b[K") != std::string::npos;
  const bool ech = out.find('X') != std::string::npos;
  EXPECT_EQ(el, std::string(run.erase) == "\x1b[K") << out;
  EXPECT_EQ(ech, std::string(run.erase) == "ECH") << out;
}

INSTANTIATE_TEST_SUITE_P(
    Painter, BlankedRuns,
    ::testing::Values(BlankedRun{"one_before_the_blanks", 10, 10, 10, ""},
                      BlankedRun{"three_before_the_blanks", 10, 8, 10, ""},
                      BlankedRun{"four_before_the_blanks", 10, 7, 10, "\x1b[K"},
                      BlankedRun{"all_to_the_edge", 80, 71, 80, "\x1b[K"},
                      BlankedRun{"nine_inside", 40, 11, 19, ""},
                      BlankedRun{"ten_inside", 40, 11, 20, "ECH"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Painter, ScrollingTheTextWindowUsesTheTerminal) {
  Rig rig(25, 80, 80, 25);
  for (int r = 1; r <= 24; ++r) rig.text(r, 1, "row " + std::to_string(r) + " of the text window", 0x0E);
  rig.paint();
  rig.scroll(1, 24, 0x0E);
  rig.text(24, 1, "new", 0x0E);
  const std::size_t bytes = rig.paint();
  rig.check("after the scroll");
  EXPECT_LT(bytes, 40u) << rig.out;
}

TEST(Painter, FullPaintOfTheFinalScreenIsSmall) {
  Rig rig(25, 80, 80, 25);
  draw_final_screen(rig);
  const std::size_t bytes = rig.paint();
  rig.check("final screen");
  RecordProperty("bytes", int(bytes));
  EXPECT_LT(bytes, 900u) << rig.out;
}

class Colours256 : public ::testing::TestWithParam<Nearest256> {};

// Each PC colour as foreground and (its low eight) as background, on a 256-colour terminal.
TEST_P(Colours256, UseTheNearestCubeOrGreyEntry) {
  const Nearest256 expected = GetParam();
  TerminalStyle style;
  style.colours = ColourTier::cube256;
  Rig rig(25, 80, 80, 25, style);
  const int c = expected.colour;
  rig.cell(1, 1) = {'#', std::uint8_t(c)};
  rig.cell(1, 2) = {'#', std::uint8_t(c << 4 & 0x70)};
  rig.paint();
  EXPECT_EQ(rig.vt.cell(1, 1).foreground_index, expected.entry);
  if (c < 8) {
    EXPECT_EQ(rig.vt.cell(1, 2).background_index, expected.entry);
  }
}

INSTANTIATE_TEST_SUITE_P(PcColours, Colours256, ::testing::ValuesIn(nearest_256),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Painter, Colours16MapByName) {
  TerminalStyle style;
  style.colours = ColourTier::ansi16;
  Rig rig(25, 80, 80, 25, style);
  for (int c = 0; c < 16; ++c) rig.cell(1, c + 1) = {'#', std::uint8_t(c | (c & 7) << 4)};
  rig.paint();
  // PC blue green cyan red magenta brown white -> ANSI blue green cyan red magenta yellow white.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) {
    const auto look = rig.vt.cell(1, c + 1);
    EXPECT_EQ(look.foreground_index, ansi[c]) << c;
    EXPECT_EQ(look.background_index, ansi[c & 7]) << c;
  }
}

TEST(Painter, AsciiStandInsWithoutUtf8) {
  TerminalStyle style;
  style.utf8 = false;
  Rig rig(25, 80, 80, 25, style);
  draw_final_screen(rig);
  rig.text(1, 1, "\xC9\xCD\xBB\xB0\xDB\x01", 0x07);
  rig.paint();
  for (unsigned char c : rig.out) EXPECT_LT(c, 0x80) << "a byte above ASCII";
  EXPECT_EQ(rig.vt.row_text(4), "          CONVERSION DE COORDONNEES");
  EXPECT_EQ(rig.vt.row_text(1), "+=+:#o");
}

TEST(Painter, ActivationPushesTheShellsLinesIntoTheScrollback) {
  VirtualTerminal vt(25, 80);
  vt.feed("$ make\r\nbuilt\r\n$ degcalc");
  Painter painter({});
  std::string out;
  painter.start(25, 80, 3, out);
  vt.feed(out);
  EXPECT_EQ(vt.lines_pushed_to_scrollback(), 3);
  EXPECT_EQ(vt.screen_text(), std::string(25, '\n'));
  EXPECT_FALSE(vt.autowrap_on());
}

TEST(Painter, RestoreSequenceHandsTheTerminalBack) {
  Rig rig(25, 80, 80, 25);
  draw_final_screen(rig);
  rig.shape = CursorShape::insert;
  rig.paint();
  rig.shape = CursorShape::hidden;
  rig.paint();
  rig.vt.feed(display_restore_sequence({}));
  const auto cursor = rig.vt.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, 1);  // the terminal's default shape
  EXPECT_EQ(cursor.row, 22);
  EXPECT_EQ(rig.vt.row_text(17), "          Degr\xC3\xA9" "es...... 45.5");
  EXPECT_TRUE(rig.vt.autowrap_on());
}

}  // namespace
}  // namespace degcalc::platform::posix
