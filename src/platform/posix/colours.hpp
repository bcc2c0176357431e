// How a terminal is told the PC colours: the three tiers, and the SGR parameters of a colour.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace degcalc::platform::posix {

enum class ColourTier : std::uint8_t {
  ansi16,     // the sixteen named colours, which users' themes may tint
  cube256,    // the nearest entries of the 256-colour palette's cube and grey ramp
  truecolor,  // the colour table's exact RGB
};

// 24-bit where COLORTERM says so, 256 colours where TERM names such a terminal, else 16.
ColourTier choose_colour_tier(std::string_view term, std::string_view colorterm);

// The RGB of PC colour 0..15, as 0xRRGGBB.
std::uint32_t pc_colour_rgb(int colour);

// The 256-colour palette entry nearest to PC colour 0..15.
int pc_colour_256(int colour);

// Appends the SGR parameters (without CSI and m) that select PC colour `colour` (0..15 for a
// foreground, 0..7 for a background). The 16-colour tier uses 90..97 for the bright
// foregrounds, so that bold stays off.
void append_colour_parameters(std::string& out, ColourTier tier, int colour, bool background);

}  // namespace degcalc::platform::posix
