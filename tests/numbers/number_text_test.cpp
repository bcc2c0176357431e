// The number text of a Single: the digit string, the rounding to seven digits, both layouts,
// the sign position and the non-finite texts, in each extended unit.
#include "numbers/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

template <typename U>
class NumberText : public ::testing::Test {};
TYPED_TEST_SUITE(NumberText, UnitsUnderTest, UnitName);

struct WorkedExample {
  std::uint32_t bits;
  std::uint64_t sixteen;  // the 16 digits before rounding, where the example shows them; 0 if not
  DigitString final_digits;
  const char* text;
};

// Single (bits), its digit string, and its number text, as the worked examples give them.
const WorkedExample worked_examples[] = {
    {0x3F800000, 0, {1, 1, 0}, " 1"},
    {0x3F000000, 0, {5, 1, -1}, " .5"},
    {0x41480000, 0, {125, 3, -1}, " 12.5"},
    {0xC0200000, 0, {25, 2, -1}, "-2.5"},
    {0x3EAAAAAB, 3333333432674408, {3333333, 7, -7}, " .3333333"},
    {0x3F2AAAAB, 0, {6666667, 7, -7}, " .6666667"},
    {0x3DCCCCCD, 1000000014901161, {1, 1, -1}, " .1"},
    {0x3727C5AC, 9999999747378752, {1, 1, -5}, " .00001"},
    {0x33D6BF95, 0, {1, 1, -7}, " .0000001"},
    {0x34210FB0, 0, {15, 2, -8}, " 1.5E-07"},
    {0x3C4A457E, 0, {1234567, 7, -8}, " 1.234567E-02"},
    {0x4996B438, 0, {1234567, 7, 0}, " 1234567"},
    {0x4B189680, 0, {1, 1, 7}, " 1E+07"},
    {0x4B3C614E, 0, {1234568, 7, 1}, " 1.234568E+07"},
    {0x4B3C6141, 0, {1234567, 7, 1}, " 1.234567E+07"},
    {0x4CEB79A3, 0, {1234568, 7, 2}, " 1.234568E+08"},
    {0x4B800000, 0, {1677722, 7, 1}, " 1.677722E+07"},
    {0x449A522B, 0, {1234568, 7, -3}, " 1234.568"},
    {0x42360889, 4550833511352539, {4550834, 7, -5}, " 45.50834"},
    {0x41257777, 0, {1034167, 7, -5}, " 10.34167"},
    {0x7F7FFFFF, 0, {3402823, 7, 32}, " 3.402823E+38"},
    {0x00800000, 0, {1175494, 7, -44}, " 1.175494E-38"},
    {0x00000001, 0, {1401298, 7, -51}, " 1.401298E-45"},
    {0x7E967699, 9999999680285692, {1, 1, 38}, " 1E+38"},
};

TYPED_TEST(NumberText, WorkedExamplesGiveTheirDigitStringsAndTexts) {
  for (const WorkedExample& example : worked_examples) {
    const std::uint32_t magnitude = example.bits & 0x7FFFFFFFu;
    const DigitString sixteen = sixteen_digits<TypeParam>(magnitude);
    if (example.sixteen != 0) {
      EXPECT_EQ(sixteen.digits, example.sixteen) << std::hex << example.bits;
    }
    EXPECT_EQ(seven_digits(sixteen), example.final_digits) << std::hex << example.bits;
    NumberTextBuffer buffer;
    EXPECT_EQ(number_text<TypeParam>(std::bit_cast<float>(example.bits), buffer), example.text)
        << std::hex << example.bits;
  }
}

struct TextCase {
  std::uint32_t bits;
  const char* text;
};

TYPED_TEST(NumberText, SignPositionBoundariesAndExtremes) {
  const TextCase cases[] = {
      {0x00000000, " 0"},             // +0
      {0x80000000, " 0"},             // -0 never shows its sign
      {0xBE800000, "-.25"},           // no leading zero before the point
      {0x3DFCD6DE, " .1234567"},      // last digit in the seventh place: plain
      {0x3C4A457E, " 1.234567E-02"},  // last digit in the eighth place: exponent
      {0x4B18967F, " 9999999"},       // seven digits before the point: plain
      {0x4B189680, " 1E+07"},         // eight: exponent
      {0x42C80000, " 100"},
      {0x49742400, " 1000000"},
      {0x4996B43C, " 1234568"},    // 1234567.5: the eighth digit 5 rounds up
      {0x497423FF, " 999999.9"},   // 999999.9375: the eighth digit 3 truncates
      {0x358637BD, " .000001"},    // 9.999999974752427E-07 carries to one digit
      {0x42B41BE0, " 90.05444"},   // 90.054443359375
      {0xFF7FFFFF, "-3.402823E+38"},
      {0xF2A74DE5, "-6.627605E+30"},  // 13 characters, the longest
      {0x80000001, "-1.401298E-45"},
      {0x39017428, " 1.234567E-04"},
      {0x47F1205A, " 123456.7"},
  };
  for (const TextCase& c : cases) {
    NumberTextBuffer buffer;
    EXPECT_EQ(number_text<TypeParam>(std::bit_cast<float>(c.bits), buffer), c.text) << std::hex << c.bits;
  }
}

TYPED_TEST(NumberText, NonFiniteValuesGetTheirOwnTexts) {
  const TextCase cases[] = {
      {0x7F800000, " 1.#INF"}, {0xFF800000, "-1.#INF"},
      {0xFFC00000, "-1.#IND"},  // widens to 0xFFF8000000000000, the default NaN
      {0x7FC00000, " 1.#NAN"},  // same payload, no sign
      {0xFFC00001, "-1.#NAN"}, {0x7F800001, " 1.#NAN"},  // signalling: quieted, payload stays
      {0xFF800001, "-1.#NAN"}, {0x7FFFFFFF, " 1.#NAN"},
  };
  for (const TextCase& c : cases) {
    NumberTextBuffer buffer;
    EXPECT_EQ(number_text<TypeParam>(std::bit_cast<float>(c.bits), buffer), c.text) << std::hex << c.bits;
  }
}

TYPED_TEST(NumberText, TheBufferIsZeroTerminatedAndReusedByTheNextConversion) {
  NumberTextBuffer buffer;
  number_text<TypeParam>(std::bit_cast<float>(0xF2A74DE5u), buffer);
  EXPECT_EQ(buffer.bytes[13], '\0');
  const std::string_view text = number_text<TypeParam>(1.0f, buffer);
  EXPECT_EQ(text.data(), buffer.bytes);
  EXPECT_EQ(std::string(buffer.bytes), " 1");
}

TEST(NumberTextRounding, SevenDigitsFromSixteen) {
  struct Case {
    DigitString sixteen;
    DigitString seven;
  };
  const Case cases[] = {
      {{1234566500000000, 16, -15}, {1234567, 7, -6}},  // half-up, not half-even
      {{1234567499999999, 16, -15}, {1234567, 7, -6}},  // below half truncates
      {{1234567000000001, 16, -15}, {1234567, 7, -6}},
      {{9999999500000000, 16, -16}, {1, 1, 0}},         // carry through all seven digits
      {{9999999499999999, 16, -16}, {9999999, 7, -7}},
      {{1000000000000000, 16, -15}, {1, 1, 0}},         // trailing zeros go
      {{1200000000000000, 16, 0}, {12, 2, 14}},
      {{1099999950000000, 16, 0}, {11, 2, 14}},         // the carry stops at the second digit
  };
  for (const Case& c : cases) EXPECT_EQ(seven_digits(c.sixteen), c.seven) << c.sixteen.digits;
}

TEST(NumberTextLayout, PlainAndExponentForms) {
  struct Case {
    bool negative;
    DigitString digits;
    const char* text;
  };
  const Case cases[] = {
      {false, {0, 1, 0}, " 0"},
      {false, {5, 1, -1}, " .5"},
      {true, {25, 2, -2}, "-.25"},
      {false, {1, 1, -7}, " .0000001"},        // |q| = 7: plain
      {false, {15, 2, -8}, " 1.5E-07"},        // |q| = 8: exponent
      {false, {1234567, 7, -14}, " 1.234567E-08"},
      {false, {1234567, 7, -7}, " .1234567"},
      {false, {1234567, 7, 0}, " 1234567"},    // q + n = 7: plain
      {false, {123, 3, 4}, " 1230000"},        // zeros after the digits, no point
      {false, {123, 3, 5}, " 1.23E+07"},       // q + n = 8: exponent
      {false, {1, 1, 7}, " 1E+07"},            // one digit: no point
      {false, {1234567, 7, -3}, " 1234.567"},
      {false, {1401298, 7, -51}, " 1.401298E-45"},
      {false, {3402823, 7, 32}, " 3.402823E+38"},
      {true, {6627605, 7, 24}, "-6.627605E+30"},
      {false, {1, 1, -1}, " .1"},
      {false, {1, 1, 0}, " 1"},
  };
  for (const Case& c : cases) {
    NumberTextBuffer buffer;
    EXPECT_EQ(lay_out_number_text(c.negative, c.digits, buffer), c.text) << c.digits.digits;
  }
}

TEST(NumberTextEstimate, DecimalExponentOfPowersOfTwoAndTheirNeighbours) {
  // Widened values 1, 2^-149 (smallest subnormal), 2^127 and 0.5: e0 keeps value * 10^-e0 in
  // [0.1, 10).
  struct Case {
    Extended widened;
    int e0;
  };
  const Case cases[] = {
      {{0x8000000000000000, 16383}, 0},
      {{0x8000000000000000, 16383 - 149}, -44},
      {{0x8000000000000000, 16383 + 127}, 39},
      {{0x8000000000000000, 16382}, 0},
      {{0xFFFFFF0000000000, 16383 + 127}, 39},
  };
  for (const Case& c : cases) EXPECT_EQ(decimal_exponent_estimate(c.widened), c.e0) << c.widened.sign_exponent;
}

}  // namespace
}  // namespace degcalc::numbers
