// Choosing the unit and the NO87 text from the environment.
#include "numbers/unit_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace degcalc::numbers {
namespace {

TEST(UnitChoice, FromTheEnvironment) {
  const struct {
    const char* name;
    std::vector<const char*> entries;
    bool hardware_present;
    bool software;
    std::string text;
  } cases[] = {
      {"no NO87, hardware present", {"PATH=/bin", "HOME=/root"}, true, false, ""},
      {"no NO87, no hardware", {"PATH=/bin"}, false, true, ""},
      {"empty environment", {}, true, false, ""},
      {"NO87 with a message", {"PATH=/bin", "NO87=Using software"}, true, true, "Using software\r\n"},
      {"leading spaces skipped, trailing ones kept", {"NO87=   no coprocessor  "}, true, true, "no coprocessor  \r\n"},
      {"only spaces skipped, not tabs", {"NO87= \tx"}, true, true, "\tx\r\n"},
      {"empty value: software, no text", {"NO87="}, true, true, ""},
      {"spaces only: software, no text", {"NO87=    "}, true, true, ""},
      {"the value runs to the end of the entry", {"NO87=a=b NO87=c"}, true, true, "a=b NO87=c\r\n"},
      {"NO87 without = does not count", {"NO87"}, true, false, ""},
      {"the name is case-sensitive", {"no87=x", "No87=y"}, true, false, ""},
      {"a longer name does not count", {"NO875=x", "XNO87=y"}, true, false, ""},
      {"the first entry counts", {"NO87=first", "NO87=second"}, true, true, "first\r\n"},
      {"bytes above 0x7F pass unchanged", {"NO87=\xB0\xB1"}, false, true, "\xB0\xB1\r\n"},
  };
  for (const auto& c : cases) {
    const UnitChoice choice = choose_unit(no87_value(c.entries), c.hardware_present);
    EXPECT_EQ(choice.software, c.software) << c.name;
    EXPECT_EQ(choice.no87_text, c.text) << c.name;
  }
}

TEST(UnitChoice, StopsAtTheEndMarkOfAnEnvironmentBlock) {
  const char* const entries[] = {"A=1", nullptr, "NO87=after the end"};
  EXPECT_EQ(no87_value(entries), std::nullopt);
}

}  // namespace
}  // namespace degcalc::numbers
