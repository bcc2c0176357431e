// Which extended unit a run uses, and the NO87 text that start-up writes before anything else.
#pragma once
#include <optional>
#include <span>
#include <string>

namespace degcalc::numbers {

struct UnitChoice {
  bool software = false;  // the software unit; otherwise the hardware unit
  std::string no87_text;  // for standard output as the run's first bytes; empty for none
};

// The value of the environment entry that begins with exactly "NO87=" (case-sensitive; an
// entry "NO87" without "=" does not count), or nothing when there is none.
std::optional<std::string> no87_value(std::span<const char* const> environment_entries);

// NO87, when it exists, chooses the software unit even where hardware is present; its value
// without leading spaces (0x20 only), followed by CR LF, is the NO87 text, unless nothing is
// left. Without NO87 the hardware unit is used where present.
UnitChoice choose_unit(const std::optional<std::string>& no87, bool hardware_present);

}  // namespace degcalc::numbers
