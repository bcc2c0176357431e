// Code page 437: the Unicode character of each byte's glyph, an ASCII stand-in for terminals
// without UTF-8, and the way back from a typed character to its byte.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace degcalc::platform {

// The glyph's character; bytes 0x00 and 0xFF, which the PC shows as blanks, give U+0020.
char32_t cp437_glyph(std::uint8_t byte);

// The glyph as UTF-8 text, ready to be written to a terminal.
std::string_view cp437_glyph_utf8(std::uint8_t byte);

// A printable ASCII character that reads like the glyph, for terminals without UTF-8.
char cp437_glyph_ascii(std::uint8_t byte);

// The byte that a typed character stands for. Only characters that the PC keyboard can type
// as themselves come back: printable ASCII, 0x7F and 0x80..0xFF (with a few look-alikes such
// as the Greek beta for 0xE1). The glyphs of the control bytes (the smiley, the arrows...)
// give nothing, because typing them would act as editing keys.
std::optional<std::uint8_t> cp437_from_typed(char32_t character);

// UTF-8 encoding of one code point (1 to 4 bytes).
std::size_t encode_utf8(char32_t code_point, char* out);

}  // namespace degcalc::platform
