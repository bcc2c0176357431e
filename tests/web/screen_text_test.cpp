// The page's text copy of the screen, from cells.
#include "platform/web/screen_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace degcalc::platform::web {
namespace {

// Lays out small screens from byte strings, row by row with one cell for each byte, turns them
// into UTF-8 text with screen_text and compares that with the text expected.
std::string text_of(int columns, int rows, const std::string& bytes) {
  std::vector<Cell> cells;
  for (const char c : bytes) cells.push_back({static_cast<std::uint8_t>(c), 0x1E});
  // The old contents must be gone afterwards: a screen_text that only appended would fail every
  // row.
  std::string out = "left over";
  screen_text({columns, rows, cells, {}}, out);
  return out;
}

struct Row {
  const char* name;
  int columns, rows;
  std::string bytes;
  std::string text;
};

// The bytes fill columns times rows cells, as 3 by 2 takes the six of "abcdef". The explicit
// length 4 keeps the bytes after the zero, where a plain literal would end.
const std::vector<Row> rows = {
    {"rows joined by line feeds", 3, 2, "abcdef", "abc\ndef"},
    {"trailing blanks dropped", 4, 2, "ab  c   ", "ab\nc"},
    {"inner blanks kept", 5, 1, " a  b", " a  b"},
    {"0x00 and 0xFF are blanks", 4, 1, std::string("a\0b\xFF", 4), "a b"},
    {"glyphs of the upper half", 3, 1, "\x82\xDB\xB0", "é█░"},
    {"glyphs of the control bytes", 2, 1, "\x01\x1A", "☺→"},
    {"a blank screen keeps its rows", 2, 3, "      ", "\n\n"},
};

class ScreenText : public testing::TestWithParam<Row> {};

TEST_P(ScreenText, IsTheRowsGlyphs) {
  const Row& row = GetParam();
  EXPECT_EQ(text_of(row.columns, row.rows, row.bytes), row.text);
}

std::string row_name(const testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cells, ScreenText, testing::ValuesIn(rows), row_name);

}  // namespace
}  // namespace degcalc::platform::web
