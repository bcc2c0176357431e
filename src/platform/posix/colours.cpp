// The PC colour table as RGB, its nearest 256-colour entries, and the SGR forms of each tier.
#include "platform/posix/colours.hpp"

#include <array>
#include <charconv>

namespace degcalc::platform::posix {
namespace {

constexpr std::array<std::uint32_t, 16> pc_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// PC colour order is blue-green-red in bits 0..2; ANSI's is red-green-blue.
constexpr std::array<int, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};

constexpr std::uint32_t rgb_of_256(int index) {
  if (index >= 232) {
    const std::uint32_t v = 8 + 10 * std::uint32_t(index - 232);
    return v << 16 | v << 8 | v;
  }
  const int i = index - 16;
  return std::uint32_t(cube_levels[i / 36]) << 16 | std::uint32_t(cube_levels[i / 6 % 6]) << 8 |
         std::uint32_t(cube_levels[i % 6]);
}

constexpr long distance(std::uint32_t a, std::uint32_t b) {
  long sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const long d = long(a >> shift & 0xFF) - long(b >> shift & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Entries 0..15 are left out: they are the ones users re-theme.
constexpr int nearest_256(std::uint32_t rgb) {
  int best = 16;
  for (int i = 17; i < 256; ++i)
    if (distance(rgb_of_256(i), rgb) < distance(rgb_of_256(best), rgb)) best = i;
  return best;
}

constexpr std::array<int, 16> make_nearest() {
  std::array<int, 16> table{};
  for (int c = 0; c < 16; ++c) table[c] = nearest_256(pc_rgb[c]);
  return table;
}
constexpr std::array<int, 16> pc_256 = make_nearest();

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void append_number(std::string& out, unsigned value) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

ColourTier choose_colour_tier(std::string_view term, std::string_view colorterm) {
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourTier::truecolor;
  if (contains(term, "256color") || contains(term, "-direct") || term == "xterm-kitty" ||
      term == "alacritty" || term == "foot" || term == "wezterm")
    return ColourTier::cube256;
  return ColourTier::ansi16;
}

std::uint32_t pc_colour_rgb(int colour) { return pc_rgb[colour & 15]; }

int pc_colour_256(int colour) { return pc_256[colour & 15]; }

void append_colour_parameters(std::string& out, ColourTier tier, int colour, bool background) {
  switch (tier) {
    case ColourTier::truecolor: {
      const std::uint32_t rgb = pc_rgb[colour & 15];
      out += background ? "48;2;" : "38;2;";
      append_number(out, rgb >> 16);
      out += ';';
      append_number(out, rgb >> 8 & 0xFF);
      out += ';';
      append_number(out, rgb & 0xFF);
      return;
    }
    case ColourTier::cube256:
      out += background ? "48;5;" : "38;5;";
      append_number(out, unsigned(pc_256[colour & 15]));
      return;
    case ColourTier::ansi16: {
      const int ansi = pc_to_ansi[colour & 7];
      const bool bright = (colour & 8) != 0;
      append_number(out, unsigned((background ? 40 : bright ? 90 : 30) + ansi));
      return;
    }
  }
}

}  // namespace degcalc::platform::posix
