// Choosing the unit and the NO87 text from the value that start-up reads through the console.
// The lookup of the entry itself ("NO87=" exactly, the first one) is checked on the real
// program by the transcripts of no87*.cases.
#include "numbers/unit_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace degcalc::numbers {
namespace {

struct ChoiceCase {
  const char* name;
  std::optional<std::string> no87;  // what the console's environment() gives for NO87
  bool hardware_present;
  bool software;
  std::string text;
};

// ctest lists the case by its name alone.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class UnitChoiceFromNo87 : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(UnitChoiceFromNo87, ChoosesTheUnitAndTheText) {
  const ChoiceCase& c = GetParam();
  const UnitChoice choice = choose_unit(c.no87, c.hardware_present);
  EXPECT_EQ(choice.software, c.software);
  EXPECT_EQ(choice.no87_text, c.text);
}

const ChoiceCase choice_cases[] = {
    {"no_NO87_hardware_present", std::nullopt, true, false, ""},
    {"no_NO87_no_hardware", std::nullopt, false, true, ""},
    {"a_message", "Using software", true, true, "Using software\r\n"},
    {"leading_spaces_skipped_trailing_kept", "   no coprocessor  ", true, true, "no coprocessor  \r\n"},
    {"only_spaces_skipped_not_tabs", " \tx", true, true, "\tx\r\n"},
    {"empty_value_software_no_text", "", true, true, ""},
    {"spaces_only_software_no_text", "    ", true, true, ""},
    {"the_value_runs_to_the_end", "a=b NO87=c", true, true, "a=b NO87=c\r\n"},
    {"bytes_above_0x7F_pass_unchanged", "\xB0\xB1", false, true, "\xB0\xB1\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Values, UnitChoiceFromNo87, ::testing::ValuesIn(choice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace degcalc::numbers
