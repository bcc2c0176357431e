// The input operation: which answers are accepted (with the value's bits) or refused, the rows
// a refusal leaves on the screen, and the byte stream of redirected runs.
#include "input/input_operation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>

#include "editor_rig.hpp"
#include "numbers/field_reader.hpp"
#include "numbers/soft_unit.hpp"
#include "errors/run_error.hpp"

namespace degcalc::input::test {
namespace {

// The real field reader, in the software unit; only read_field is used here.
const numbers::Arithmetic field_reading{"software", &numbers::read_field<numbers::SoftUnit>,
                                        nullptr, nullptr, nullptr};

// The literal is split after \x82 because a hex escape takes in every hex digit that follows, and
// the "e" of "es" is one. The prompt is 23 characters long, ten of them leading blanks; the test
// of wrapping at the right edge depends on that length.
constexpr char degrees_prompt[] = "          Degr\x82" "es..... ";
constexpr int prompt_row = 10;

// Trailing blanks are cut to match rig.row, which gives "" for a blank row. With an empty answer
// the prompt's own last blank goes too.
std::string at_prompt(std::string_view answer) {
  std::string row = std::string(degrees_prompt) + std::string(answer);
  return row.erase(row.find_last_not_of(' ') + 1);
}

struct AnswerCase {
  const char* typed;
  std::optional<std::uint32_t> bits;  // accepted with this value, or refused
  const char* message = nullptr;      // the error text shown before "Redo from start"
};

// Blanks inside a number vanish, so "1 2" is 12 (0x41400000), and "E5", an exponent with no digits
// before it, is accepted as 0. A comma refuses the answer at the front, in the middle and at the
// end.
const AnswerCase answer_cases[] = {
    {"12.5", 0x41480000},
    {"", 0x00000000},
    {"   7   ", 0x40E00000},
    {"1 2", 0x41400000},
    {"5,6", std::nullopt},
    {"5,", std::nullopt},
    {",5", std::nullopt},
    {"E5", 0x00000000},
    {"abc", std::nullopt},
    {"12abc", std::nullopt},
    {"\"5\"", std::nullopt},
    {"1E39", std::nullopt, "Overflow"},
    {"12.5%", std::nullopt, "Type mismatch"},
    {"-30", 0xC1F00000},
};

// Typed at the degrees prompt on row 10; a refused answer is followed by "7", accepted.
TEST(InputOperation, AcceptedAndRefusedAnswers) {
  for (const AnswerCase& c : answer_cases) {
    Rig rig;
    rig.screen.colour(14);
    rig.at(prompt_row, 1);
    rig.press({c.typed, keys::enter});
    // The question is repeated until an answer is accepted, so the second answer must be queued
    // before the call.
    if (!c.bits) rig.press({"7", keys::enter});
    const float value = input_single(rig.screen, rig.console, field_reading, degrees_prompt);
    const std::string name = std::string("answer \"") + c.typed + '"';

    EXPECT_EQ(rig.row(prompt_row), at_prompt(c.typed)) << name;
    // r walks down the rows below the prompt. For "1E39" row 11 is blank, 12 holds "Overflow", 13
    // "Redo from start" and 14 the new prompt, so r ends at 15; an accepted answer leaves it at
    // 11.
    int r = prompt_row + 1;
    if (c.bits) {
      // Comparing bits also tells 0 from -0, which are equal as floats.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(value), *c.bits) << name;
    } else {
      EXPECT_EQ(value, 7.0f) << name;
      EXPECT_EQ(rig.row(r++), "") << name << ": the row passed over";
      if (c.message) {
        EXPECT_EQ(rig.row(r++), c.message) << name;
      }
      EXPECT_EQ(rig.row(r), "Redo from start") << name;
      EXPECT_EQ(rig.console.at(r++, 1).attribute, 0x0E) << name << ": in the current colour";
      EXPECT_EQ(rig.row(r++), at_prompt("7")) << name << ": the prompt again, a new line";
    }
    EXPECT_EQ(rig.row(r), "") << name;
    EXPECT_EQ(cell_of(rig.cursor()), cell(r, 1)) << name << ": below the accepted answer";
    EXPECT_EQ(rig.bells(), 0) << name;
  }
}

TEST(InputOperation, RefusedRunAsBytes) {
  Rig rig({false, false});
  rig.console.stdin_bytes = "7,\r\n1E39\r\n0\r\n";
  EXPECT_EQ(input_single(rig.screen, rig.console, field_reading, degrees_prompt), 0.0f);
  const std::string p = degrees_prompt;
  // After a refused answer the first line end closes the answer and the second makes the blank
  // row.
  EXPECT_EQ(rig.console.stdout_bytes, p + "7,\r\n\r\nRedo from start\r\n" +  //
                                          p + "1E39\r\n\r\nOverflow\r\nRedo from start\r\n" +
                                          p + "0\r\n");
}

// Prompts and messages go to standard output; the answers are typed on the screen, each
// followed there by a line end of its own.
TEST(InputOperation, StandardOutputRedirectedWhileTypingOnTheConsole) {
  Rig rig({true, false});
  rig.at(prompt_row, 1);
  rig.press({"7,", keys::enter, "8", keys::enter});
  EXPECT_EQ(input_single(rig.screen, rig.console, field_reading, degrees_prompt), 8.0f);
  const std::string p = degrees_prompt;
  EXPECT_EQ(rig.console.stdout_bytes, p + "7,\r\n\r\nRedo from start\r\n" + p + "8\r\n");
  // The prompt is not on the screen, so the answer starts in column 1. The second answer stands
  // directly below it, because the rows of the refusal exist only in the output bytes.
  EXPECT_EQ(rig.row(prompt_row), "7,");
  EXPECT_EQ(rig.row(prompt_row + 1), "8");
  EXPECT_EQ(cell_of(rig.cursor()), cell(prompt_row + 2, 1));
}

TEST(InputOperation, StandardInputRedirectedShowsAnswersAfterTheirPrompts) {
  Rig rig({false, true});
  rig.at(prompt_row, 1);
  // Both calls read on in the same bytes: the first stops at the carriage return, and the line
  // feed left over is ignored by the second.
  rig.console.stdin_bytes = "10\r\n30\r\n";
  EXPECT_EQ(input_single(rig.screen, rig.console, field_reading, degrees_prompt), 10.0f);
  EXPECT_EQ(input_single(rig.screen, rig.console, field_reading, "Minutes "), 30.0f);
  EXPECT_EQ(rig.row(prompt_row), at_prompt("10"));
  EXPECT_EQ(rig.row(prompt_row + 1), "Minutes 30");
  EXPECT_TRUE(rig.console.stdout_bytes.empty());
}

TEST(InputOperation, SeveralRefusalsScrollTheTextWindow) {
  Rig rig;
  rig.at(20, 1);
  rig.press({"x", keys::enter, "y", keys::enter, "z", keys::enter, "5", keys::enter});
  EXPECT_EQ(input_single(rig.screen, rig.console, field_reading, degrees_prompt), 5.0f);
  // Written from row 20, the eleven rows would end at row 30. The text window ends at row 24, so
  // it scrolls 6 times and the first row moves up to 14.
  EXPECT_EQ(rig.console.scrolls, 6);
  const std::string rows[] = {at_prompt("x"), "", "Redo from start", at_prompt("y"), "",
                              "Redo from start", at_prompt("z"), "", "Redo from start",
                              at_prompt("5"), ""};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(rig.row(14 + i), rows[i]) << "row " << 14 + i;
  EXPECT_EQ(rig.row(25), "") << "the last row stays out of it";
}

TEST(InputOperation, PromptNearTheRightEdgeWraps) {
  Rig rig;
  rig.at(5, 70);
  rig.press({"3", keys::enter});
  EXPECT_EQ(input_single(rig.screen, rig.console, field_reading, degrees_prompt), 3.0f);
  const std::string p = degrees_prompt;
  // Columns 70 to 80 take 11 characters of the prompt, ten blanks and the "D". The other 12 begin
  // row 6, which puts the answer in column 13.
  EXPECT_EQ(rig.row(5), std::string(69, ' ') + p.substr(0, 11));
  EXPECT_EQ(rig.row(6), p.substr(11) + "3");
}

// Errors of the line editor are not the trap's: they leave the operation.
TEST(InputOperation, EndOfInputIsNotARefusal) {
  Rig rig({false, false});
  rig.console.stdin_bytes = "5";
  try {
    input_single(rig.screen, rig.console, field_reading, degrees_prompt);
    ADD_FAILURE() << "no error";
  } catch (const errors::RunError& error) {
    EXPECT_EQ(error.code, errors::error_input_past_end);
  }
  // One prompt and nothing after it: neither the "5", which lacks its carriage return, nor a
  // second prompt.
  EXPECT_EQ(rig.console.stdout_bytes, degrees_prompt);
}

TEST(InputOperation, BreakIsNotARefusal) {
  Rig rig;
  // No further answer is queued, so the break itself has to end the operation instead of leading
  // to a new prompt.
  rig.press({"5", keys::ctrl_c});
  EXPECT_THROW(input_single(rig.screen, rig.console, field_reading, degrees_prompt),
               errors::BreakStop);
}

}  // namespace
}  // namespace degcalc::input::test
