// The line editor on redirected standard input (the Byte table's effects, groups of 16, the
// end of input, a failing read) and where the line goes at Enter for each pairing of the
// two standard streams.
#include <gtest/gtest.h>

#include <cerrno>

#include "editor_rig.hpp"
#include "input/line_editor.hpp"
#include "errors/run_error.hpp"

namespace degcalc::input::test {
namespace {

using namespace std::string_literals;

// The first flag stands for standard input and the second for standard output; true means the
// console, so false marks the redirected side.
constexpr Streams stdin_redirected{false, true};
constexpr Streams stdout_redirected{true, false};
constexpr Streams both_redirected{false, false};

// One line read from the bytes, with standard output on the console.
struct ByteCase {
  const char* name;
  std::string bytes;
  std::string line;
  int bells = 0;
};

// Literals are split where a hex digit follows a hex escape. The case with byte 0 carries the s
// suffix because a string built from a plain literal would end at that byte. Tab at index 2 places
// six blanks, up to index 8. In the case of byte 5, Home and two steps right leave the cursor at
// index 2, so "cdef" is erased.
const std::vector<ByteCase> byte_cases = {
    {"carriage return ends the line", "12\r", "12"},
    {"line feed is ignored", "\n1\n2\r", "12"},
    {"byte 7 is refused", "4\x07" "5\r", "45", 1},
    {"bytes 12, 30, 31 and 254 are refused", "a\x0c\x1e\x1f\xfe" "b\r", "ab", 4},
    {"byte 27 erases what was read", "abc\x1b" "12\r", "12"},
    {"byte 0 becomes 254", "a\x00" "b\r"s, "a\xFE" "b"},
    {"control characters are placed", "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\r",
     "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
    {"127, 253 and 255 are characters", "\x7f\xfd\xff\r", "\x7f\xfd\xff"},
    {"8 is Backspace", "ab\x08" "c\r", "ac"},
    {"9 is Tab", "ab\x09x\r", "ab      x"},
    {"10 does nothing else", "ab\x0a" "c\r", "abc"},
    {"11 is Home", "abc\x0bX\r", "Xbc"},
    {"14 is End", "abc\x0b\x0eX\r", "abcX"},
    {"5 erases to the end", "abcdef\x0b\x1c\x1c\x05\r", "ab"},
    {"18 switches to insert", "abc\x0b\x12X\r", "Xabc"},
    {"28 is Right", "abc\x0b\x1cX\r", "aXc"},
    {"28 at the end types a blank", "ab\x1c\r", "ab "},
    {"29 is Left", "abc\x1d\x1dX\r", "aXc"},
    {"2 is Word left", "ab cd\x02X\r", "ab Xd"},
    {"6 is Word right", "ab cd\x0b\x06X\r", "ab Xd"},
    {"20 switches the key line", "ab\x14\r", "ab"},
};

TEST(RedirectedInput, ByteTableEffects) {
  for (const ByteCase& c : byte_cases) {
    Rig rig(stdin_redirected);
    rig.console.stdin_bytes = c.bytes;
    EXPECT_EQ(edit_line(rig.screen, rig.console).text(), c.line) << c.name;
    EXPECT_EQ(rig.bells(), c.bells) << c.name;
  }
}

TEST(RedirectedInput, CrLfLinesGiveOneLineEach) {
  Rig rig(stdin_redirected);
  // Each line ends at its carriage return, so the line feed becomes the first byte of the next
  // line and is ignored there.
  rig.console.stdin_bytes = "10\r\n30\r\n";
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "10");
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "30");
}

TEST(RedirectedInput, LineFeedAloneRunsLinesTogether) {
  Rig rig(stdin_redirected);
  rig.console.stdin_bytes = "10\n30\n\r";
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "1030");
}

TEST(RedirectedInput, ByteThreeIsTheBreakKey) {
  Rig rig(stdin_redirected);
  rig.at(5, 1);
  // Byte 29 places "45" and steps back onto the 5, so the cursor is in column 2 when byte 3
  // arrives; the break still has to move it to column 3. The "6" never joins the line.
  rig.console.stdin_bytes = "45\x1d\x03" "6\r";
  EXPECT_THROW(edit_line(rig.screen, rig.console), errors::BreakStop);
  EXPECT_EQ(rig.row(5), "45") << "pending characters are placed before the command";
  EXPECT_EQ(cell_of(rig.cursor()), cell(5, 3)) << "behind the typed text";
  EXPECT_FALSE(rig.state.echo);
  EXPECT_FALSE(rig.state.edit_codes);
}

// Moving behind the text before the run ends writes nothing into redirected output.
TEST(RedirectedInput, BreakWithStandardOutputRedirectedWritesNothingThere) {
  Rig rig(stdout_redirected);
  rig.at(5, 1);
  // Home leaves the cursor in column 1, so the break has to move it over three characters to
  // column 4.
  rig.press({"abc", keys::home, keys::ctrl_c});
  EXPECT_THROW(edit_line(rig.screen, rig.console), errors::BreakStop);
  EXPECT_EQ(rig.console.stdout_bytes, "");
  EXPECT_EQ(rig.row(5), "abc");
  EXPECT_EQ(cell_of(rig.cursor()), cell(5, 4));
}

TEST(RedirectedInput, EndOfInputWithBothRedirectedWritesNothing) {
  Rig rig(both_redirected);
  // The first byte 29 places "ab" and the second brings the cursor to index 0, so the input ends
  // with placed text and the cursor in front of it.
  rig.console.stdin_bytes = "ab\x1d\x1d";
  EXPECT_THROW(edit_line(rig.screen, rig.console), errors::RunError);
  EXPECT_EQ(rig.console.stdout_bytes, "");
}

// The unfinished line is given up: its pending characters are never placed.
TEST(RedirectedInput, EndOfInputRaisesError62) {
  // The inputs end in four different states: nothing read, only pending characters, just after a
  // command, and one character past a full group of 16.
  const std::string inputs[] = {"", "45", "12\x1d", repeat('x', 17)};
  for (const std::string& bytes : inputs) {
    Rig rig(stdin_redirected);
    rig.at(5, 1);
    rig.console.stdin_bytes = bytes;
    try {
      edit_line(rig.screen, rig.console);
      ADD_FAILURE() << "no error for \"" << bytes << '"';
    } catch (const errors::RunError& error) {
      EXPECT_EQ(error.code, errors::error_input_past_end);
    }
    EXPECT_FALSE(rig.state.echo);
    EXPECT_FALSE(rig.state.edit_codes);
  }
}

TEST(RedirectedInput, EndOfInputPlacesNoPendingCharacters) {
  Rig rig(stdin_redirected);
  rig.at(5, 1);
  // The first 16 characters are placed as a full group and the 17th by byte 29, which then steps
  // back to column 17. "ab" is still pending when the input ends, so the row keeps 17 characters
  // and the cursor goes to column 18.
  rig.console.stdin_bytes = repeat('x', 17) + "\x1d" + "ab";
  EXPECT_THROW(edit_line(rig.screen, rig.console), errors::RunError);
  EXPECT_EQ(rig.row(5), repeat('x', 17));
  EXPECT_EQ(cell_of(rig.cursor()), cell(5, 18)) << "at the end of the placed characters";
}

TEST(RedirectedInput, ReadFailureRaisesError57) {
  Rig rig(stdin_redirected);
  rig.console.stdin_bytes = "12";
  rig.console.stdin_failure = true;
  try {
    edit_line(rig.screen, rig.console);
    ADD_FAILURE() << "no error";
  } catch (const errors::RunError& error) {
    // A failing read is told apart from bytes that merely run out, which give
    // error_input_past_end.
    EXPECT_EQ(error.code, errors::error_device_io);
  }
}

// Groups of 16 are placed whole: after 240 characters each further full group beeps and is
// lost; the last, shorter group still fits.
TEST(RedirectedInput, LongLineKeeps240AndTheLastGroup) {
  std::string bytes;
  // Each group of 16 gets its own letter, so the result shows which groups were lost. 300 bytes
  // are 18 groups and 12 more. After 15 groups the line holds 240 characters; each of the next
  // three would bring it to 256, past the limit of 255, and beeps. The last 12 bring it to 252.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('A' + i / 16);
  Rig rig(stdin_redirected);
  rig.console.stdin_bytes = bytes + "\r";
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), bytes.substr(0, 240) + bytes.substr(288));
  EXPECT_EQ(rig.bells(), 3);
}

TEST(RedirectedInput, GroupsAppearOnTheScreenAsTheyArePlaced) {
  Rig rig(stdin_redirected);
  rig.at(5, 1);
  // Twenty characters make one full group and four more, which stay pending until the carriage
  // return places them.
  rig.console.stdin_bytes = repeat('x', 20) + "\r";
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), repeat('x', 20));
  EXPECT_EQ(rig.row(5), repeat('x', 20));
  EXPECT_FALSE(rig.console.shape_history.empty()) << "the cursor shows while a byte is read";
  EXPECT_EQ(rig.console.shape, platform::CursorShape::hidden);
}

// Enter, for each pairing of the streams: the same keys ("ab", Left, "c") give "ac".
struct EnterCase {
  const char* name;
  Streams streams;
  std::string on_screen;  // row 5
  std::string to_stdout;
};

TEST(RedirectedInput, WhereTheLineGoesAtEnter) {
  const EnterCase cases[] = {
      {"console in, console out", {}, "ac", ""},
      {"console in, redirected out", stdout_redirected, "ac", "ac"},
      {"redirected in, console out", stdin_redirected, "ac", ""},
      {"redirected in, redirected out", both_redirected, "", "ac"},
  };
  for (const EnterCase& c : cases) {
    Rig rig(c.streams);
    rig.at(5, 1);
    // Both sources give the same edit, byte 29 standing for Left: the "c" overwrites the "b" in
    // overwrite mode.
    if (c.streams.stdin_console) rig.press({"ab", keys::left, "c", keys::enter});
    else rig.console.stdin_bytes = "ab\x1d" "c\r";
    EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "ac") << c.name;
    EXPECT_EQ(rig.row(5), c.on_screen) << c.name;
    EXPECT_EQ(rig.console.stdout_bytes, c.to_stdout) << c.name;
    EXPECT_FALSE(rig.state.echo) << c.name;
    EXPECT_FALSE(rig.state.edit_codes) << c.name;
  }
}

// With both streams redirected the line is shown nowhere: the cursor is neither drawn nor
// moved, and no cell changes.
TEST(RedirectedInput, BothRedirectedLeavesTheScreenAlone) {
  Rig rig(both_redirected);
  rig.at(5, 7);
  // Both copies are taken after the cursor is set, so a later difference can only come from the
  // edit.
  const auto shapes = rig.console.shape_history.size();
  const auto cells = rig.screen.state().cells;
  // The first edits leave "ab", which byte 27 erases; 90 characters less one Backspace then make
  // 89. Drawn from column 7 they would pass the 74 cells left in the row, so a line long enough to
  // wrap is covered too.
  rig.console.stdin_bytes = "abc\x0b\x1c\x1c\x05\x1b" + repeat('y', 90) + "\x08\r";
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), repeat('y', 89));
  EXPECT_EQ(rig.console.shape_history.size(), shapes);
  EXPECT_EQ(rig.screen.state().cells, cells);
  EXPECT_EQ(cell_of(rig.cursor()), cell(5, 7));
  EXPECT_EQ(rig.console.stdout_bytes, repeat('y', 89));
}

// A character 255 is written as 255 255, which standard output receives as one byte.
TEST(RedirectedInput, Character255ReachesStandardOutputOnce) {
  Rig rig(both_redirected);
  rig.console.stdin_bytes = "a\xff" "b\r";
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "a\xff" "b");
  EXPECT_EQ(rig.console.stdout_bytes, "a\xff" "b");
}

TEST(RedirectedInput, BellsLandInRedirectedOutput) {
  Rig rig(both_redirected);
  rig.console.stdin_bytes = "4\x07" "5\r";
  EXPECT_EQ(edit_line(rig.screen, rig.console).text(), "45");
  // The bell goes out as soon as byte 7 is refused, while the text waits for Enter, so it comes
  // before the "4" that was read first.
  EXPECT_EQ(rig.console.stdout_bytes, "\x07" "45");
  EXPECT_EQ(rig.console.bells, 0);
}

}  // namespace
}  // namespace degcalc::input::test
