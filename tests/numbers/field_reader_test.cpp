// The field reader: number syntax, rounding, suffixes, prefixed integers, errors and the
// terminator, in each extended unit.
#include "numbers/field_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "numbers/conversion_unit.hpp"
#include "numbers/fast_paths.hpp"
#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

template <typename U>
class FieldReader : public ::testing::Test {
 protected:
  static FieldResult read(const std::string& line, std::size_t start = 0) {
    return read_field<U>(reinterpret_cast<const std::uint8_t*>(line.c_str()), start);
  }
};
TYPED_TEST_SUITE(FieldReader, UnitsUnderTest, UnitName);

struct Accepted {
  const char* field;
  std::uint32_t bits;
  std::uint8_t terminator = 0;
};

void expect_value(const FieldResult& result, const Accepted& c) {
  EXPECT_EQ(result.error, 0u) << '"' << c.field << '"';
  EXPECT_EQ(std::bit_cast<std::uint32_t>(result.value), c.bits) << '"' << c.field << '"';
  EXPECT_EQ(result.terminator, c.terminator) << '"' << c.field << '"';
}

TYPED_TEST(FieldReader, DecimalExamples) {
  const Accepted cases[] = {
      {"12.5", 0x41480000},
      {"  -45 ", 0xC2340000},
      {"1 2", 0x41400000},
      {"1e3", 0x447A0000}, {"1D3", 0x447A0000}, {"1E+3", 0x447A0000},
      {".5", 0x3F000000}, {"-.5", 0xBF000000},
      {"", 0}, {"-0", 0}, {"E5", 0}, {"!", 0}, {".", 0}, {"-", 0}, {"   ", 0},
      {"0.1", 0x3DCCCCCD},
      {"0.001", 0x3A83126F}, {"1e-3", 0x3A83126F},
      {"16777217", 0x4B800000},  // the tie goes to even
      {"16777219", 0x4B800002},
      {"1.0000000596046448", 0x3F800000},  // through the binary64 midpoint
      {"3.4028235E38", 0x7F7FFFFF},
      {"3.4028235677973362E38", 0x7F7FFFFF},  // just below the Single overflow midpoint
      {"1E-400", 0}, {"7E-46", 0},
      {"1.5E-45", 0x00000001}, {"1E-45", 0x00000001},
      {"0.000000000000000000000000000000000000000000001", 0x00000001},
      {"12abc", 0x41400000, 'A'},
      {"1.2.3", 0x3F99999A, '.'},
      {"1 2 . 5 E 1", 0x42FA0000},  // blanks inside a number vanish
      {"- 5", 0xC0A00000},
      {"\t7\n", 0x40E00000},
      {"\r5\r", 0x40A00000},  // a carriage return is a blank inside a number only
      {"12e", 0x41400000}, {"12E+", 0x41400000},
      {"1E-99999", 0}, {"0.5E-99999", 0},
      {"123456789012345678901234", 0x65D124D9},  // digits past the 18th count but do not enter
      {"000000000000000000000000000012.5", 0x41480000},  // leading zeros do not use up digits
      {".000000000000000000000000000125E30", 0x42FA0000},
      {"1-5", 0x3F800000, '-'},  // a sign without a letter ends the number
      {"1E--5", 0x3F800000, '-'},
      {"..5", 0, '5'},  // a second point before any digit is swallowed
      {"1..", 0x3F800000, '.'},
      {"5,6", 0x40A00000, ','},
      {"12 ,3", 0x41400000, ','},
      {"12.5\"", 0x41480000, '"'},
      {"1e3x", 0x447A0000, 'X'},
      {"12 %", 0x41400000}, {"12&", 0x41400000},
      {"12!", 0x41400000}, {"1.5#", 0x3FC00000}, {"1E2!", 0x42C80000},
      {"0%", 0}, {"-0%", 0}, {"00012%", 0x41400000},
      {"32767%", 0x46FFFE00}, {"-32768%", 0xC7000000},
      {"2147483647&", 0x4F000000}, {"-2147483648&", 0xCF000000},
      {"12%x", 0x41400000, 'X'},
      {"12% x", 0x41400000, 'X'},
  };
  for (const Accepted& c : cases) expect_value(TestFixture::read(c.field), c);
}

TYPED_TEST(FieldReader, PrefixedIntegerExamples) {
  const Accepted cases[] = {
      {"&H1F", 0x41F80000}, {"&hff", 0x437F0000},
      {"&O17", 0x41700000}, {"&17", 0x41700000}, {"&o17", 0x41700000},
      {"&HFFFF", 0xBF800000},    // the lower 16 bits read as a signed 16-bit integer
      {"&HFFFF&", 0x477FFF00},   // the "&" suffix asks for 32 bits
      {"&H8000", 0xC7000000},
      {"&H10000", 0x47800000},
      {"&H-10", 0xC1800000},
      {"&H7FFFFFFF", 0x4F000000},
      {"&HFFFFFFFF", 0xBF800000},
      {"&O37777777777", 0xBF800000},
      {"&H-80000000&", 0xCF000000},
      {"&H-8000%", 0xC7000000}, {"&HFFFF%", 0xBF800000}, {"&H-10%", 0xC1800000},
      {"&H", 0}, {"&", 0}, {"&O", 0}, {"&H-", 0},
      {"  &H1F  ", 0x41F80000},
      {"&H1F %", 0x41F80000, '%'},  // no blanks before the suffix of a prefixed integer
      {"&H 1F", 0, '1'},            // nor inside it
      {"&18", 0x3F800000, '8'},     // 8 is not an octal digit
      {"&HFG", 0x41700000, 'G'},
      {"&+7", 0x40E00000},
      {"&H1F,2", 0x41F80000, ','},
      {"&H1234567890", 0x4D91A2B4, '0'},  // the ninth digit is dropped; the tenth is refused
  };
  for (const Accepted& c : cases) expect_value(TestFixture::read(c.field), c);
}

struct Refused {
  const char* field;
  unsigned error;
};

TYPED_TEST(FieldReader, ErrorsSixAndThirteen) {
  const Refused cases[] = {
      {"3.4028236E38", 6}, {"-3.4028236E38", 6}, {"1E39", 6}, {"1.8E308", 6}, {"1E400", 6},
      {"3.4028235677973366E38", 6},  // the Single overflow midpoint itself
      {"1.7976931348623157E308", 6},  // fits binary64, not a Single
      {"1E99999", 6},
      {"1E400!", 6}, {"1E39#", 6},
      {"12.5%", 13}, {"40000%", 13}, {"1E2&", 13}, {"%", 13}, {"-%", 13}, {"12.%", 13},
      {"1E0%", 13}, {"32768%", 13}, {"-32769%", 13}, {"2147483648&", 13}, {"-2147483649&", 13},
      {"1234567890123456789%", 13},
      {"1E999%", 13},  // the suffix is checked before the overflow
      {"&H10000%", 13}, {"&HFFFFFFFF&", 13}, {"&H80000000&", 13}, {"&H-FFFFFFFF&", 13},
      // A prefixed integer too long for 32 bits is never taken with a digit missing.
      {"&H123456789", 6}, {"&H123456789 ", 6}, {"&H123456789,", 6}, {"&H123456789!", 6},
      {"&O40000000000", 6},
      {"&H123456789%", 13}, {"&H123456789&", 13},
  };
  for (const Refused& c : cases) {
    EXPECT_EQ(TestFixture::read(c.field).error, c.error) << '"' << c.field << '"';
  }
}

TYPED_TEST(FieldReader, TheThresholdIsWhereTheBinary64RoundingTurnsInfinite) {
  using C = ConversionUnit<TypeParam>;
  [[maybe_unused]] typename C::Environment environment;
  const Extended just_below{field_overflow_threshold.significand - 1, field_overflow_threshold.sign_exponent};
  EXPECT_EQ(C::to_double(C::from_bits(field_overflow_threshold)), 0x7FF0000000000000u);
  EXPECT_EQ(C::to_double(C::from_bits(just_below)), 0x7FEFFFFFFFFFFFFFu);  // the largest binary64
}

TYPED_TEST(FieldReader, PositionAfterTheTerminator) {
  struct Case {
    const char* line;
    std::size_t start;
    std::size_t next;
    std::uint8_t terminator;
  };
  const Case cases[] = {
      {"5,6", 0, 2, ','},
      {"5,6", 2, 3, 0},    // the end mark: next stays on the zero byte
      {"12 ,3", 0, 4, ','},
      {"12abc", 0, 3, 'A'},
      {"  -45 ", 0, 6, 0},
      {"&H1F,", 0, 5, ','},
      {"1.2.3", 0, 4, '.'},
  };
  for (const Case& c : cases) {
    const FieldResult result = TestFixture::read(c.line, c.start);
    EXPECT_EQ(result.next, c.next) << '"' << c.line << "\" from " << c.start;
    EXPECT_EQ(result.terminator, c.terminator) << '"' << c.line << "\" from " << c.start;
  }
}

TYPED_TEST(FieldReader, LettersAreUpperCasedOnlyFromAToZ) {
  const FieldResult accented = TestFixture::read("1\x82");  // e acute in code page 437
  EXPECT_EQ(accented.terminator, 0x82);
  EXPECT_EQ(TestFixture::read("1z").terminator, 'Z');
  EXPECT_EQ(TestFixture::read("1{").terminator, '{');
}

TYPED_TEST(FieldReader, ALongLineOfDigitsStillScales) {
  // 300 digits before the point: the position counter keeps counting past the mantissa.
  const FieldResult large = TestFixture::read(std::string(300, '9'));
  EXPECT_EQ(large.error, 6u);
  const FieldResult small = TestFixture::read("." + std::string(250, '0') + "1E240");
  EXPECT_EQ(small.error, 0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(small.value), 0x2D2FEBFFu);  // 1E-11
}

// Plain fields at the start of a buffer of just the plain reading's reach: under the address
// sanitizer a byte read beyond it is an error. Each gives the field reader's Single.
TEST(PlainField, ReadsNothingBeyondItsReach) {
  for (const std::string text : {"-1.234567", "-1234567.", "-.1234567", "1234567", "-9", "5"}) {
    std::vector<std::uint8_t> bytes(plain_field_reach, 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    float plain = 0.0f;
    EXPECT_EQ(read_plain_field(bytes.data(), plain), bytes.data() + text.size()) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(plain), std::bit_cast<std::uint32_t>(read_field<SoftUnit>(bytes.data(), 0).value))
        << text;
  }
}

}  // namespace
}  // namespace degcalc::numbers
