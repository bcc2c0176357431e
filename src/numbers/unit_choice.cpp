// Choosing the extended unit from NO87 and the hardware's presence.
#include "numbers/unit_choice.hpp"

#include <string_view>

namespace degcalc::numbers {

std::optional<std::string> no87_value(std::span<const char* const> environment_entries) {
  constexpr std::string_view prefix = "NO87=";
  for (const char* entry : environment_entries) {
    if (entry == nullptr) break;
    const std::string_view text(entry);
    if (text.starts_with(prefix)) return std::string(text.substr(prefix.size()));
  }
  return std::nullopt;
}

UnitChoice choose_unit(const std::optional<std::string>& no87, bool hardware_present) {
  if (!no87) return {!hardware_present, {}};
  const std::size_t start = no87->find_first_not_of(' ');
  if (start == std::string::npos) return {true, {}};
  return {true, no87->substr(start) + "\r\n"};
}

}  // namespace degcalc::numbers
