// Choosing the extended unit from NO87 and the hardware's presence.
#include "numbers/unit_choice.hpp"

#include "numbers/hard_unit.hpp"

namespace degcalc::numbers {

UnitChoice choose_unit(const std::optional<std::string>& no87, bool hardware_present) {
  // A missing variable and an empty one differ: only the missing one lets the hardware be chosen.
  if (!no87) return {!hardware_present, {}};
  const std::size_t start = no87->find_first_not_of(' ');
  // An empty value or one of spaces alone still selects the software unit, with no text.
  if (start == std::string::npos) return {true, {}};
  return {true, no87->substr(start) + "\r\n"};
}

const Arithmetic* prepared_arithmetic(const UnitChoice& choice) {
  if (choice.software) return &software_arithmetic();
  if (!hardware_unit_ready()) return nullptr;
  return &hardware_arithmetic();
}

}  // namespace degcalc::numbers
