// Code page 437 glyphs as data: Unicode, UTF-8 and ASCII forms, and typed characters back.
#include "platform/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace degcalc::platform {
namespace {

// Byte 0x00 and 0xFF are blanks on the PC screen; 0x20..0x7E are ASCII.
constexpr std::array<char16_t, 256> glyphs = {
    // 0x00
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    // 0x10
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',
    // 0x20
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'⌂',
    // 0x80
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u' ',
};

// One ASCII stand-in per byte, sixteen to a line (0x00 to 0xF0).
constexpr std::string_view ascii_glyphs =
    " oOv****#o#mfdd*"
    "><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(ascii_glyphs.size() == 256);

// Characters a user may type for a byte besides its glyph.
constexpr std::pair<char32_t, std::uint8_t> look_alikes[] = {
    {U'β', 0xE1}, {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'∑', 0xE4}, {U'∈', 0xEE}, {U'ϕ', 0xED},
    {U'\u00A0', 0xFF},
};

// Each entry has room for the longest UTF-8 form, and its length is kept beside it because the
// encoder writes no terminator.
struct Utf8Glyphs {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
};

Utf8Glyphs make_utf8_glyphs() {
  Utf8Glyphs table;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) table.length[b] = encode_utf8(glyphs[b], table.bytes[b].data());
  return table;
}

// The table is built on the first call and then lives until the program ends, so views into it
// stay valid.
const Utf8Glyphs& utf8_glyphs() {
  static const Utf8Glyphs table = make_utf8_glyphs();
  return table;
}

}  // namespace

char32_t cp437_glyph(std::uint8_t byte) { return glyphs[byte]; }

std::string_view cp437_glyph_utf8(std::uint8_t byte) {
  const Utf8Glyphs& table = utf8_glyphs();
  return {table.bytes[byte].data(), table.length[byte]};
}

char cp437_glyph_ascii(std::uint8_t byte) { return ascii_glyphs[byte]; }

std::optional<std::uint8_t> cp437_from_typed(char32_t character) {
  // For these characters the byte equals the code point, so no search is needed. Space is settled
  // here as 0x20, although the glyph table also has it at 0x00 and 0xFF.
  if (character >= 0x20 && character <= 0x7E) return static_cast<std::uint8_t>(character);
  // The no-break space needs its entry here: the glyph table shows 0xFF as a plain space, so the
  // search below could not find it.
  for (const auto& [look_alike, byte] : look_alikes)
    if (look_alike == character) return byte;
  // Starting at 0x7F leaves out the glyphs of the control bytes. For example, U+00E9 is found at
  // index 0x82 and gives that byte.
  for (int b = 0x7F; b <= 0xFE; ++b)
    if (glyphs[b] == character) return static_cast<std::uint8_t>(b);
  return std::nullopt;
}

// Writes the lead byte first and returns the number of bytes written; `out` needs room for up to
// four. The value is not checked for being a valid code point.
std::size_t encode_utf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  // Five bits go into the lead byte and six into the next: U+00E9 gives C3 A9.
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Four, six and six bits: the full block U+2588 gives E2 96 88.
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  // The glyph table's 16-bit entries never get this far; a larger code point such as U+1F600 gives
  // F0 9F 98 80.
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace degcalc::platform
