// Alt as ESC and the key: the terminal mode ("meta sends escape", DEC private mode 1036) that
// makes a terminal whose Alt sets the character's eighth bit (xterm's and mlterm's default,
// where Alt-A types an accented letter) send ESC before the key instead, the Alt form that
// the key decoder reads. The mode is asked for in the start-up round trip, switched on at
// activation where it is off, and switched off again at every ending and before a stop.
//
// A terminal that answers the request keeps its mode where it is on already (VTE has it on,
// and switching it off there would make its Alt set the eighth bit), and is sent nothing
// where it does not know the mode. A terminal that does not answer is switched on and then
// off, the mode's default, as terminals without the request ignore the mode.
// Neither the Linux console (its Alt sends ESC already; it has no such mode) nor tmux and
// GNU screen are asked: the multiplexers ignore the mode, their Alt keys come from the
// terminal around them, which the program does not reach.
#pragma once
#include <optional>
#include <string_view>

namespace degcalc::platform::posix {

inline constexpr int alt_escape_mode = 1036;
inline constexpr std::string_view alt_escape_request = "\x1b[?1036$p";  // DECRQM
inline constexpr std::string_view alt_escape_on = "\x1b[?1036h";
inline constexpr std::string_view alt_escape_off = "\x1b[?1036l";

// Whether the terminal that TERM names (and TMUX, `inside_tmux`) may be asked and switched.
bool may_switch_alt_escape(std::string_view term, bool inside_tmux);

// Whether to switch the mode on, given the terminal's answer (the value of its mode report:
// 0 unknown mode, 1 on, 2 off, 3 always on, 4 always off), or nothing where it did not answer.
bool switch_alt_escape_on(std::optional<int> report);

}  // namespace degcalc::platform::posix
