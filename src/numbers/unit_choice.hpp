// Which extended unit a run uses, and the NO87 text that start-up writes before anything else.
#pragma once
#include <optional>
#include <string>

#include "numbers/arithmetic.hpp"

namespace degcalc::numbers {

// The environment variable whose presence selects the software unit. Start-up reads it
// through the console (an entry that begins with exactly "NO87=", case-sensitive; "NO87"
// without "=" is no entry) and hands its value, or nothing, to choose_unit.
inline constexpr char no87_variable[] = "NO87";

struct UnitChoice {
  bool software = false;  // the software unit; otherwise the hardware unit
  std::string no87_text;  // for standard output as the run's first bytes; empty for none
};

// NO87, when it exists, chooses the software unit even where hardware is present; its value
// without leading spaces (0x20 only), followed by CR LF, is the NO87 text, unless nothing is
// left. Without NO87 the hardware unit is used where present.
UnitChoice choose_unit(const std::optional<std::string>& no87, bool hardware_present);

// The unit of a choice, prepared: nothing when it is the hardware unit and its settings do
// not take.
const Arithmetic* prepared_arithmetic(const UnitChoice& choice);

}  // namespace degcalc::numbers
