// Which terminals have their Alt switched to ESC and the key, and when.
#include "platform/posix/alt_escape.hpp"

namespace degcalc::platform::posix {
namespace {

constexpr int mode_off = 2;

}  // namespace

bool may_switch_alt_escape(std::string_view term, bool inside_tmux) {
  return !term.empty() && term != "dumb" && !inside_tmux && !term.starts_with("linux") &&
         !term.starts_with("screen") && !term.starts_with("tmux");
}

bool switch_alt_escape_on(std::optional<int> report) { return !report || *report == mode_off; }

}  // namespace degcalc::platform::posix
