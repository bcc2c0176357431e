// How a terminal is told the PC colours: the tiers, how a terminal's tier is found, and the
// SGR parameters of a colour in each.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/terminfo.hpp"

namespace degcalc::platform::posix {

enum class ColourTier : std::uint8_t {
  monochrome,  // no colour: bright foregrounds bold, a lit background in reverse video
  ansi16,      // the sixteen named colours, which users' themes may tint
  cube256,     // the nearest entries of the 256-colour palette's cube and grey ramp
  truecolor,   // the colour table's exact RGB
};

// What is known of the terminal when its colours are chosen.
struct ColourFacts {
  std::string_view term;       // TERM
  std::string_view colorterm;  // COLORTERM
  bool no_color = false;       // NO_COLOR is set and not empty
  bool inside_tmux = false;    // TMUX is set: a screen-like TERM names tmux, not GNU screen
  std::optional<TerminfoColours> terminfo;  // what TERM's terminfo entry says
};

// Monochrome under NO_COLOR. Else 24-bit where COLORTERM says so, where the terminfo entry
// has RGB or Tc, or where TERM names a terminal known to show it; else 256 colours where
// TERM or its entry says so; else the 16. Inside GNU screen only its own TERM counts: the
// COLORTERM it passes on describes the terminal around it.
ColourTier choose_colour_tier(const ColourFacts& facts);

// Whether to ask the terminal, in the start-up round trip, if it keeps 24-bit colours: only
// where the answer could raise the tier and the request cannot show as text or reach
// another terminal (the Linux console, GNU screen and tmux are not asked).
bool ask_for_direct_colour(const ColourFacts& facts, ColourTier chosen);

// The request: a 24-bit foreground set, a status request for the SGR (DECRQSS), the
// rendition put back as it was (DECSC and DECRC around it).
std::string_view direct_colour_request();
// Whether `answer`, the parameters of a DECRQSS answer (between "$r" and "m"), shows the
// 24-bit colour kept as sent, in either of its forms (38;2;r;g;b or 38:2:[id]:r:g:b).
bool keeps_direct_colour(std::string_view answer);

// The 256-colour palette entry nearest to PC colour 0..15.
int pc_colour_256(int colour);

// Appends the SGR parameters (without CSI and m) that select PC colour `colour` (0..15 for a
// foreground, 0..7 for a background). The 16-colour tier uses 90..97 for the bright
// foregrounds, so that bold stays off; the monochrome tier gives bold (1 or 22) for a
// foreground and reverse video (7 or 27) for a background.
void append_colour_parameters(std::string& out, ColourTier tier, int colour, bool background);

}  // namespace degcalc::platform::posix
