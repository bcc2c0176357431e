#!/usr/bin/python3
"""The page's glyph sheet, made at build time from a 9x16 TrueType font with every code page
437 glyph (Debian fonts-pc, Px_IBM_VGA9.ttf).

Writes the sheet twice from one bitmap: glyphs.png (144 x 256, glyph b at column b % 16 and
row b // 16, white on black), which tests render from, and glyphs.js, the rows the page draws
from (for each byte, 16 rows of 9 bits, the leftmost pixel in bit 8, two bytes little-endian
per row, base64). The build fails on a glyph the font lacks or a pixel that is not plainly on
or off: the page must show the font's pixels exactly.

usage: glyph_sheet.py FONT.ttf CP437_TABLE OUT_DIR
(CP437_TABLE: the glyph's Unicode character of each byte, one hexadecimal number a line, as
the program's own table gives them.)
"""
import base64
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 9, 16

def glyph_image(font, char):
    cell = Image.new("L", (WIDTH, HEIGHT), 0)
    ImageDraw.Draw(cell).text((0, 0), char, font=font, fill=255, anchor="la")
    return cell


def render(font_path, glyphs):
    font = ImageFont.truetype(str(font_path), HEIGHT)
    ascent, descent = font.getmetrics()
    if ascent + descent != HEIGHT:
        sys.exit(f"{font_path}: the font is {ascent}+{descent} pixels high, not {HEIGHT}")
    sheet = Image.new("L", (16 * WIDTH, 16 * HEIGHT), 0)
    missing = glyph_image(font, "\U0010FFFD")  # the font's box for a character it lacks
    for byte, char in enumerate(glyphs):
        if char == " ":
            continue
        x, y = (byte % 16) * WIDTH, (byte // 16) * HEIGHT
        cell = glyph_image(font, char)
        if cell.tobytes() == missing.tobytes():
            sys.exit(f"{font_path}: no glyph for byte {byte:#04x} (U+{ord(char):04X})")
        if font.getlength(char) != WIDTH:
            sys.exit(f"{font_path}: glyph of byte {byte:#04x} is {font.getlength(char)} wide")
        sheet.paste(cell, (x, y))
    grey = [v for v in sheet.getdata() if v not in (0, 255)]
    if grey:
        sys.exit(f"{font_path}: {len(grey)} pixels are neither on nor off")
    return sheet.point(lambda v: 255 if v else 0).convert("1")


def rows_of(sheet):
    pixels = sheet.load()
    out = bytearray()
    for byte in range(256):
        x0, y0 = (byte % 16) * WIDTH, (byte // 16) * HEIGHT
        for y in range(HEIGHT):
            bits = 0
            for x in range(WIDTH):
                bits = bits << 1 | (1 if pixels[x0 + x, y0 + y] else 0)
            out += bits.to_bytes(2, "little")
    return bytes(out)


def main():
    font, table, out_dir = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    glyphs = [chr(int(line, 16)) for line in table.read_text().split()]
    if len(glyphs) != 256:
        sys.exit(f"{table}: {len(glyphs)} glyphs, not 256")
    sheet = render(font, glyphs)
    out_dir.mkdir(parents=True, exist_ok=True)
    sheet.save(out_dir / "glyphs.png")
    data = base64.b64encode(rows_of(sheet)).decode()
    (out_dir / "glyphs.js").write_text(
        "// The code page 437 glyphs, 9 x 16, made at build time from Debian fonts-pc"
        " (CC BY-SA 4.0).\nvar degcalcGlyphs = \"" + data + "\";\n")


if __name__ == "__main__":
    main()
