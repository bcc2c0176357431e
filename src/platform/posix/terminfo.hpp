// What the terminal's compiled terminfo entry says about colour: its number of colours and
// whether it takes 24-bit colour (the RGB capability, or the older Tc). Read from the files
// themselves, as the terminfo library would find them; no library is linked for this.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace degcalc::platform {

struct TerminfoColours {
  int colours = -1;     // the colors capability, -1 where the entry has none
  bool direct = false;  // RGB (of any type) or Tc: SGR 38;2 shows the exact colour
};

// Reads a compiled entry (either number width, with or without the extended part).
// Nothing when the bytes are not a terminfo entry.
std::optional<TerminfoColours> parse_terminfo(std::span<const std::uint8_t> entry);

// Finds the entry named `term` where the terminfo library looks: $TERMINFO, ~/.terminfo,
// the directories of $TERMINFO_DIRS (an empty one means the system's), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo; in each, under the name's first letter or its hex
// code. `environment` reads a variable (empty when unset).
std::optional<TerminfoColours> find_terminfo_colours(
    std::string_view term, const std::function<std::string(const char*)>& environment);

}  // namespace degcalc::platform
