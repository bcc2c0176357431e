// The choice of colour tier from what is known of a terminal, whether to ask it in the
// start-up round trip, and the reading of its answer (the answers as real terminals give them).
#include "platform/posix/colours.hpp"

#include <gtest/gtest.h>

#include <string>

namespace degcalc::platform::posix {
namespace {

// One row of the first table: facts go into choose_colour_tier, and the tier that comes out goes
// with the same facts into ask_for_direct_colour. The expected tier and asked are compared with
// those two results.
struct Known {
  // The lambda closing the table makes this the test's name suffix, so GoogleTest needs it unique
  // within the table and built from letters, digits and underscores.
  const char* name;
  ColourFacts facts;
  ColourTier tier;
  bool asked;  // the terminal is asked whether it keeps 24-bit colours
};

constexpr TerminfoColours entry_256{256, false};
constexpr TerminfoColours entry_8{8, false};
// Has the same count as entry_256 and differs only in the flag, which is what the rows expecting
// truecolor without a COLORTERM or a telling name rest on.
constexpr TerminfoColours entry_rgb{256, true};

// The defaults stand for a terminal about which only TERM is known. A nullopt terminfo means no
// entry was found, which is a different case from an entry that counts 8 colours.
ColourFacts facts(std::string_view term, std::string_view colorterm = "",
                  std::optional<TerminfoColours> terminfo = std::nullopt, bool no_color = false,
                  bool tmux = false) {
  ColourFacts f;
  f.term = term;
  f.colorterm = colorterm;
  f.terminfo = terminfo;
  f.no_color = no_color;
  f.inside_tmux = tmux;
  return f;
}

class ColourChoice : public ::testing::TestWithParam<Known> {};

TEST_P(ColourChoice, TierAndRequestFollowWhatIsKnown) {
  const Known& k = GetParam();
  // The computed tier, not the expected one, is passed on below, so a wrong choice here can make
  // the second expectation fail as well.
  const ColourTier tier = choose_colour_tier(k.facts);
  EXPECT_EQ(int(tier), int(k.tier));
  EXPECT_EQ(ask_for_direct_colour(k.facts, tier), k.asked);
}

// Rows come in near pairs that pin one rule each. "screen" with "truecolor" and entry_8 gives
// ansi16, but truecolor once inside_tmux is set; "stupid" starts with "st" yet must not pass for
// st. Truecolor and monochrome rows never expect a request, nor do linux, screen, tmux or an empty
// TERM at the lower tiers.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourChoice,
    ::testing::Values(
        Known{"vte_colorterm", facts("xterm-256color", "truecolor", entry_256), ColourTier::truecolor, false},
        Known{"colorterm_24bit", facts("xterm", "24bit", entry_8), ColourTier::truecolor, false},
        Known{"kitty_by_terminfo", facts("xterm-kitty", "", entry_rgb), ColourTier::truecolor, false},
        Known{"direct_entry", facts("xterm-direct", "", entry_rgb), ColourTier::truecolor, false},
        Known{"st_by_name", facts("st-256color", "", entry_256), ColourTier::truecolor, false},
        Known{"stterm_by_name", facts("stterm-256color"), ColourTier::truecolor, false},
        Known{"mlterm_by_name", facts("mlterm", "", entry_8), ColourTier::truecolor, false},
        Known{"not_st", facts("stupid"), ColourTier::ansi16, true},
        Known{"xterm_asked", facts("xterm", "", entry_8), ColourTier::ansi16, true},
        Known{"xterm_256_asked", facts("xterm-256color", "", entry_256), ColourTier::cube256, true},
        Known{"rxvt_256_by_entry", facts("rxvt-unicode-256color", "rxvt-xpm", entry_256), ColourTier::cube256, true},
        Known{"entry_says_256", facts("degcalc-256", "", entry_256), ColourTier::cube256, true},
        Known{"linux_console", facts("linux", "", entry_8), ColourTier::ansi16, false},
        Known{"gnu_screen_ignores_outer_colorterm", facts("screen-256color", "truecolor", entry_256),
              ColourTier::cube256, false},
        Known{"gnu_screen_16", facts("screen", "truecolor", entry_8), ColourTier::ansi16, false},
        Known{"tmux_screen_term_keeps_colorterm", facts("screen", "truecolor", entry_8, false, true),
              ColourTier::truecolor, false},
        Known{"tmux_256", facts("tmux-256color", "", entry_256, false, true), ColourTier::cube256, false},
        Known{"no_color_wins", facts("xterm-256color", "truecolor", entry_rgb, true), ColourTier::monochrome, false},
        Known{"no_term", facts(""), ColourTier::ansi16, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct Answer {
  const char* name;
  const char* parameters;  // between "$r" and "m"
  bool keeps;
};

class StatusAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(StatusAnswer, ShowsWhetherTheColourWasKept) {
  EXPECT_EQ(keeps_direct_colour(GetParam().parameters), GetParam().keeps);
}

// The colour looked for is foreground (38), direct (2), 1 2 3, with colons or semicolons and with
// or without the empty colour space field, as in "38:2::1:2:3". Near misses must fail: a last
// component of 4, background 48, and "138;2;1;2;3", which contains the wanted text but starts
// inside a longer number.
INSTANTIATE_TEST_SUITE_P(
    Answers, StatusAnswer,
    ::testing::Values(Answer{"xterm", "0;38:2::1:2:3", true},      // xterm 379
                      Answer{"libvterm", "38:2:1:2:3", true},      // libvterm 0.3
                      Answer{"semicolons", "0;38;2;1;2;3", true},
                      Answer{"with_more_after", "0;38;2;1;2;3;1", true},
                      Answer{"mlterm_palette", "0;38;5;16", false},  // mlterm 3.9: a palette entry
                      Answer{"reset_only", "0", false},
                      Answer{"other_colour", "0;38:2::1:2:4", false},
                      Answer{"background_only", "48:2::1:2:3", false},
                      Answer{"longer_number", "0;138;2;1;2;3", false},
                      Answer{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::platform::posix
