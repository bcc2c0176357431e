// Code page 437: glyphs drawn, their UTF-8, the ASCII stand-ins, and typed characters back.
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

namespace degcalc::platform {
namespace {

// Holds the code page's lookups against each other over whole byte ranges, with a few glyphs
// written out by hand as fixed points. decode_utf8 checks the encoder independently: it takes the
// sequence's form from the view's size, masks off the marker bits and joins the rest, so C3 A9
// gives 3 << 6 | 0x29 = 0xE9, the é. It validates nothing and needs a view of one to four bytes.
char32_t decode_utf8(std::string_view s) {
  const auto b = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(s[i])); };
  switch (s.size()) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

TEST(Cp437, KnownGlyphs) {
  const struct {
    std::uint8_t byte;
    char32_t glyph;
  } table[] = {
      {0x00, U' '}, {0xFF, U' '}, {0x01, U'☺'}, {0x08, U'◘'}, {0x0D, U'♪'}, {0x1F, U'▼'},
      {0x41, U'A'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0x90, U'É'}, {0xA0, U'á'}, {0xB0, U'░'},
      {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFD, U'²'}, {0xFE, U'■'},
  };
  for (const auto& t : table) EXPECT_EQ(cp437_glyph(t.byte), t.glyph) << int(t.byte);
}

TEST(Cp437, Utf8OfEveryGlyphDecodesToIt) {
  for (int b = 0; b < 256; ++b) {
    const std::string_view utf8 = cp437_glyph_utf8(std::uint8_t(b));
    // Must stop the test on failure: decode_utf8 sends an empty view to its default branch, which
    // reads four bytes.
    ASSERT_FALSE(utf8.empty());
    EXPECT_EQ(decode_utf8(utf8), cp437_glyph(std::uint8_t(b))) << b;
  }
}

TEST(Cp437, GlyphsAreDistinctApartFromTheBlanks) {
  // 0x00 and 0xFF are drawn as spaces just like 0x20, so the loops leave out both ends and the
  // condition the third.
  for (int a = 1; a < 255; ++a)
    for (int b = a + 1; b < 255; ++b)
      if (a != 0x20 && b != 0x20) {
        EXPECT_NE(cp437_glyph(std::uint8_t(a)), cp437_glyph(std::uint8_t(b))) << a << " " << b;
      }
}

TEST(Cp437, TypedGlyphsComeBackAsTheirByte) {
  // Stops at 0xFE because 0xFF's glyph is the plain space, which comes back as 0x20.
  for (int b = 0x20; b <= 0xFE; ++b)
    EXPECT_EQ(cp437_from_typed(cp437_glyph(std::uint8_t(b))), std::uint8_t(b)) << b;
  EXPECT_EQ(cp437_from_typed(U'\u00A0'), 0xFF);
  // Two characters share 0xE1: its glyph is ß, yet a typed β must land there too.
  EXPECT_EQ(cp437_from_typed(U'β'), 0xE1);
}

TEST(Cp437, ControlGlyphsAndForeignCharactersAreNotTyped) {
  for (int b = 0x01; b < 0x20; ++b)
    EXPECT_FALSE(cp437_from_typed(cp437_glyph(std::uint8_t(b))).has_value()) << b;
  for (char32_t c : {U'€', U'\u0100', U'\u4E00', U'\U0001F600', char32_t(0x0D), char32_t(0x1B)})
    EXPECT_FALSE(cp437_from_typed(c).has_value()) << std::uint32_t(c);
}

TEST(Cp437, AsciiStandInsArePrintableAndKeepAscii) {
  for (int b = 0; b < 256; ++b) {
    const char c = cp437_glyph_ascii(std::uint8_t(b));
    EXPECT_GE(c, 0x20) << b;
    EXPECT_LE(c, 0x7E) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, char(b));
    }
  }
  EXPECT_EQ(cp437_glyph_ascii(0x82), 'e');
  EXPECT_EQ(cp437_glyph_ascii(0x90), 'E');
  EXPECT_EQ(cp437_glyph_ascii(0xA0), 'a');
  EXPECT_EQ(cp437_glyph_ascii(0xC4), '-');
  EXPECT_EQ(cp437_glyph_ascii(0xBA), '|');
  EXPECT_EQ(cp437_glyph_ascii(0xFF), ' ');
}

}  // namespace
}  // namespace degcalc::platform
