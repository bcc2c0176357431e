// The PC palette's nearest 256-colour entries, and the SGR forms of each tier.
#include "platform/posix/colours.hpp"

#include <array>
#include <charconv>

#include "platform/palette.hpp"

namespace degcalc::platform::posix {
namespace {

// PC colour order is blue-green-red in bits 0..2; ANSI's is red-green-blue.
constexpr std::array<int, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};

// Takes 16 to 255 only: a lower index would give a negative offset into the cube. From 232 on come
// the greys, 8 to 238 in steps of 10.
constexpr std::uint32_t rgb_of_256(int index) {
  if (index >= 232) {
    const std::uint32_t v = 8 + 10 * std::uint32_t(index - 232);
    return v << 16 | v << 8 | v;
  }
  // The offset is a base-6 number of red, green and blue. Index 130 gives 114, that is 3, 1, 0, so
  // the levels 175, 95, 0.
  const int i = index - 16;
  return std::uint32_t(cube_levels[i / 36]) << 16 | std::uint32_t(cube_levels[i / 6 % 6]) << 8 |
         std::uint32_t(cube_levels[i % 6]);
}

constexpr long distance(std::uint32_t a, std::uint32_t b) {
  long sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // The channels become signed before the subtraction, as an unsigned difference would wrap
    // below zero.
    const long d = long(a >> shift & 0xFF) - long(b >> shift & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Entries 0..15 are left out: they are the ones users re-theme.
constexpr int nearest_256(std::uint32_t rgb) {
  // The strict comparison below keeps the lower index on a tie. Colour 7 (170, 170, 170) gets grey
  // 248 (168 each, distance 12) rather than cube entry 145 (175 each, distance 75).
  int best = 16;
  for (int i = 17; i < 256; ++i)
    if (distance(rgb_of_256(i), rgb) < distance(rgb_of_256(best), rgb)) best = i;
  return best;
}

constexpr std::array<int, 16> make_nearest() {
  std::array<int, 16> table{};
  for (int c = 0; c < 16; ++c) table[c] = nearest_256(pc_colour_rgb(c));
  return table;
}
// Worked out at compile time, so the search over the palette costs nothing at run time.
constexpr std::array<int, 16> pc_256 = make_nearest();

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The callers pass at most 255, well within the eight digits. to_chars writes no terminator, hence
// the append up to its end pointer.
void append_number(std::string& out, unsigned value) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Terminals known to show 24-bit colour, by the TERM they set (a name, or the start of one).
constexpr std::string_view direct_colour_terminals[] = {
    "st", "stterm", "mlterm", "xterm-kitty", "alacritty", "foot", "wezterm", "contour",
    "iterm2", "vte", "konsole", "xterm-ghostty",
};

// A name counts whole or before a hyphen: "st-256color" matches "st", but "sterm" does not. The
// equality test comes first, so term[name.size()] is read only where term is longer than the name.
bool names_direct_colour_terminal(std::string_view term) {
  for (std::string_view name : direct_colour_terminals) {
    if (name.back() == '-' ? term.starts_with(name)
                           : term == name || (term.starts_with(name) && term[name.size()] == '-'))
      return true;
  }
  return contains(term, "-direct");
}

// TERM=screen and its variants name GNU screen, unless tmux set it.
bool inside_gnu_screen(const ColourFacts& facts) {
  const std::string_view term = facts.term;
  return !facts.inside_tmux && (term == "screen" || term.starts_with("screen.") || term.starts_with("screen-"));
}

bool names_256_colours(const ColourFacts& facts) {
  return contains(facts.term, "256color") || (facts.terminfo && facts.terminfo->colours >= 256);
}

}  // namespace

// The order decides: NO_COLOR beats everything, and GNU screen skips all three 24-bit tests.
// TERM=screen-256color therefore ends at cube256 even with COLORTERM=truecolor.
ColourTier choose_colour_tier(const ColourFacts& facts) {
  if (facts.no_color) return ColourTier::monochrome;
  if (!inside_gnu_screen(facts)) {
    if (facts.colorterm == "truecolor" || facts.colorterm == "24bit") return ColourTier::truecolor;
    if (facts.terminfo && facts.terminfo->direct) return ColourTier::truecolor;
    if (names_direct_colour_terminal(facts.term)) return ColourTier::truecolor;
  }
  return names_256_colours(facts) ? ColourTier::cube256 : ColourTier::ansi16;
}

// Monochrome is the user's wish and truecolor is already the top tier, so an answer could change
// neither.
bool ask_for_direct_colour(const ColourFacts& facts, ColourTier chosen) {
  if (chosen == ColourTier::monochrome || chosen == ColourTier::truecolor) return false;
  const std::string_view term = facts.term;
  return !term.empty() && !facts.inside_tmux && !term.starts_with("linux") &&
         !term.starts_with("screen") && !term.starts_with("tmux");
}

std::string_view direct_colour_request() {
  // The literals are split because a hex escape takes every hex digit that follows: "\x1b7" in one
  // piece would be read as a single escape.
  return "\x1b" "7\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b" "8";
}

// The colour 1, 2, 3 after a 38 and a 2, whatever the separators, with the colon form's
// colour-space field empty or left out.
bool keeps_direct_colour(std::string_view answer) {
  for (std::size_t at = answer.find("38"); at != std::string_view::npos; at = answer.find("38", at + 2)) {
    // The 38 must start a parameter: the one inside "138" is passed over and the search goes on.
    if (at > 0 && answer[at - 1] != ';' && answer[at - 1] != ':') continue;
    for (std::string_view form : {";2;1;2;3", ":2:1:2:3", ":2::1:2:3"}) {
      const std::string_view rest = answer.substr(at + 2);
      // The form must end the answer or be followed by a semicolon, so that a blue of 30 does not
      // pass for 3.
      if (rest.starts_with(form) && (rest.size() == form.size() || rest[form.size()] == ';')) return true;
    }
  }
  return false;
}

int pc_colour_256(int colour) { return pc_256[colour & 15]; }

// Appends no separator before or after, so a caller that joins several colours puts the semicolons
// in itself.
void append_colour_parameters(std::string& out, ColourTier tier, int colour, bool background) {
  switch (tier) {
    case ColourTier::monochrome:
      // Reverse video looks at the three colour bits only, so every background but black is shown
      // reversed. Both branches name the off state too, which clears what an earlier colour set.
      if (background)
        out += (colour & 7) != 0 ? "7" : "27";
      else
        out += (colour & 8) != 0 ? "1" : "22";
      return;
    case ColourTier::truecolor: {
      const std::uint32_t rgb = pc_colour_rgb(colour);
      out += background ? "48;2;" : "38;2;";
      append_number(out, red_of(rgb));
      out += ';';
      append_number(out, green_of(rgb));
      out += ';';
      append_number(out, blue_of(rgb));
      return;
    }
    case ColourTier::cube256:
      out += background ? "48;5;" : "38;5;";
      append_number(out, unsigned(pc_256[colour & 15]));
      return;
    case ColourTier::ansi16: {
      // The table swaps the red and blue bits. Colour 12, bright red, has low bits 4, which become
      // 1, so its foreground is 91; as a background it gives 41, since the intensity bit is
      // ignored there.
      const int ansi = pc_to_ansi[colour & 7];
      const bool bright = (colour & 8) != 0;
      append_number(out, unsigned((background ? 40 : bright ? 90 : 30) + ansi));
      return;
    }
  }
}

}  // namespace degcalc::platform::posix
