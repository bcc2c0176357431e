// The plain field's reading against the field reader on every plain field: each string of one
// to plain_field_digits digits, with a point before any of them, after the last or nowhere,
// with and without a minus sign, followed by a comma and by the end of the line. Where the
// plain reading takes it, its Single must be the field reader's in each unit (and the field
// reader must end the field there); every string of the domain must be taken. The domain
// follows plain_field_digits, so widening it widens the proof with it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "numbers/fast_paths.hpp"
#include "numbers/field_reader.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"
#include "parallel_sweep.hpp"
#include "units_under_test.hpp"

namespace degcalc::numbers {
namespace {

constexpr std::uint64_t power_of_ten(int n) { return n == 0 ? 1 : 10 * power_of_ten(n - 1); }

// The strings of d digits: 10^d digit strings, d + 1 places for the point or none, two signs.
constexpr std::uint64_t strings_of(int digits) { return power_of_ten(digits) * (digits + 2) * 2; }
constexpr std::uint64_t all_strings = [] {
  std::uint64_t count = 0;
  for (int digits = 1; digits <= plain_field_digits; ++digits) count += strings_of(digits);
  return count;
}();

// The field text of an index, with room after it for the plain reading's reach.
struct FieldText {
  std::uint8_t bytes[32] = {};
  int length = 0;
  std::string shown() const { return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)}; }
};

FieldText field_text(std::uint64_t index) {
  int digits = 1;
  while (index >= strings_of(digits)) index -= strings_of(digits++);
  const bool negative = index % 2 != 0;
  index /= 2;
  const auto point = static_cast<int>(index % static_cast<std::uint64_t>(digits + 2));  // digits + 1: none
  std::uint64_t value = index / static_cast<std::uint64_t>(digits + 2);
  FieldText text;
  char digit_text[plain_field_digits];
  for (int i = digits - 1; i >= 0; --i, value /= 10) digit_text[i] = static_cast<char>('0' + value % 10);
  if (negative) text.bytes[text.length++] = '-';
  for (int i = 0; i <= digits; ++i) {
    if (i == point) text.bytes[text.length++] = '.';
    if (i < digits) text.bytes[text.length++] = static_cast<std::uint8_t>(digit_text[i]);
  }
  return text;
}

// The field reader's Single for the text ended by `terminator`, or an empty result when it does
// not end the field at the terminator; and the plain reading's, compared.
template <typename U>
bool agrees(FieldText text, std::uint8_t terminator, std::string& why) {
  text.bytes[text.length] = terminator;
  text.bytes[text.length + 1] = 0;
  float plain = 0.0f;
  const std::uint8_t* after = read_plain_field(text.bytes, plain);
  if (after != text.bytes + text.length) {
    why = after ? "the plain reading ends elsewhere" : "the plain reading declines";
    return false;
  }
  const FieldResult exact = read_field<U>(text.bytes, 0);
  const std::size_t next = terminator == 0 ? static_cast<std::size_t>(text.length) : text.length + 1u;
  if (exact.error != 0 || exact.terminator != terminator || exact.next != next) {
    why = "the field reader does not end the field at its terminator";
    return false;
  }
  if (std::bit_cast<std::uint32_t>(plain) != std::bit_cast<std::uint32_t>(exact.value)) {
    char bits[64];
    std::snprintf(bits, sizeof bits, "plain %08x, field reader %08x", std::bit_cast<std::uint32_t>(plain),
                  std::bit_cast<std::uint32_t>(exact.value));
    why = bits;
    return false;
  }
  return true;
}

template <typename U>
class PlainField : public ::testing::Test {};
TYPED_TEST_SUITE(PlainField, UnitsUnderTest, UnitName);

TYPED_TEST(PlainField, GivesTheFieldReadersSingleOnEveryPlainField) {
  const auto failure = sweep::first_failure(all_strings, [](std::uint64_t index) {
    const FieldText text = field_text(index);
    std::string why;
    return agrees<TypeParam>(text, ',', why) && agrees<TypeParam>(text, 0, why);
  });
  if (failure) {
    const FieldText text = field_text(*failure);
    std::string why;
    if (agrees<TypeParam>(text, ',', why)) agrees<TypeParam>(text, 0, why);
    ADD_FAILURE() << '"' << text.shown() << "\": " << why;
  }
}

// Just outside the domain the plain reading must decline (or stop where the field reader
// would not end the field), or the sweep above would not cover what it takes.
TEST(PlainFieldDomain, DeclinesJustOutsideIt) {
  struct Case {
    const char* text;
    int ends_at;  // -1: declined
  } cases[] = {{"12345678,", -1}, {"1234.5678,", -1}, {".12345678,", -1}, {"-12345678,", -1},
               {"", -1},          {"-,", -1},         {".,", -1},         {"-.,", -1},
               {"--1,", -1},      {"+1,", -1},        {" 1,", -1},        {"1.2.3,", 3},
               {"1 2,", 1},       {"1e5,", 1},        {"12%,", 2}};
  for (const Case& c : cases) {
    std::uint8_t bytes[32] = {};
    std::memcpy(bytes, c.text, std::strlen(c.text));
    float ignored = 0.0f;
    const std::uint8_t* after = read_plain_field(bytes, ignored);
    EXPECT_EQ(after ? after - bytes : -1, c.ends_at) << c.text;
  }
}

}  // namespace
}  // namespace degcalc::numbers
