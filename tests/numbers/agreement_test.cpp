// The two extended units agree bit for bit on both conversions (a strided sample of all Single
// patterns, a seeded corpus of generated fields), and the number text agrees with the exact
// decimal value of the Single rounded by the digit rules, computed independently with MPFR.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numbers/conversion_unit.hpp"
#include "numbers/field_reader.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/number_text.hpp"
#include "numbers/soft_unit.hpp"
#include "number_text_reference.hpp"
#include "extended_samples.hpp"

namespace degcalc::numbers {
namespace {

// Every 4093rd pattern (a prime stride, so every exponent and sign is met): over a million.
constexpr std::uint64_t pattern_stride = 4093;

// Single patterns worth checking on top of the stride: zeros, extremes, non-finites, the
// borders of the subnormals.
const std::uint32_t special_patterns[] = {
    0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF,
    0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001, 0xFFFFFFFF,
    0x3F800000, 0x3DCCCCCD, 0x3727C5AC, 0x7E967699, 0x4B189680, 0x4B18967F,
};

std::vector<std::uint32_t> sample_patterns() {
  std::vector<std::uint32_t> patterns(std::begin(special_patterns), std::end(special_patterns));
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += pattern_stride) {
    patterns.push_back(static_cast<std::uint32_t>(bits));
  }
  return patterns;
}

#if DEGCALC_HARD_UNIT

TEST(UnitsAgree, NumberTextOnAStridedSampleOfAllPatterns) {
  const std::vector<std::uint32_t> patterns = sample_patterns();
  ASSERT_GE(patterns.size(), 1'000'000u);
  for (const std::uint32_t bits : patterns) {
    NumberTextBuffer hard, soft;
    const float value = std::bit_cast<float>(bits);
    ASSERT_EQ(number_text<HardUnit>(value, hard), number_text<SoftUnit>(value, soft)) << std::hex << bits;
  }
}

TEST(UnitsAgree, SixteenDigitsAlwaysHaveANonZeroFirstDigit) {
  for (const std::uint32_t bits : sample_patterns()) {
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude == 0 || magnitude >= 0x7F800000u) continue;
    const DigitString hard = sixteen_digits<HardUnit>(magnitude);
    ASSERT_EQ(hard, sixteen_digits<SoftUnit>(magnitude)) << std::hex << bits;
    ASSERT_GE(hard.digits, 1'000'000'000'000'000u) << std::hex << bits;
    ASSERT_LT(hard.digits, 10'000'000'000'000'000u) << std::hex << bits;
  }
}

// Fields built from the pieces of the number syntax, weighted toward the boundaries: lengths
// around 18 digits, exponents near the limits of Single, binary64 and the scale clamp,
// suffixes on integers at the 16- and 32-bit limits, prefixed integers around 32 bits.
class FieldGenerator {
 public:
  explicit FieldGenerator(std::uint64_t seed) : random_(seed) {}

  std::string next() {
    switch (below(10)) {
      case 0: return boundary();
      case 1: return prefixed();
      case 2: return alphabet_soup();
      default: return decimal();
    }
  }

 private:
  std::mt19937_64 random_;

  unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
  bool chance(unsigned percent) { return below(100) < percent; }
  template <std::size_t N>
  const char* pick(const char* const (&choices)[N]) { return choices[below(N)]; }

  std::string digits(unsigned count, unsigned base = 10) {
    static const char hex[] = "0123456789ABCDEFabcdef";
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned limit = base == 16 ? 22 : base;
      text += hex[below(limit)];
      if (base == 10 && chance(3)) text += pick({" ", "\t", "\n", "\r"});  // blanks vanish inside
    }
    return text;
  }
  unsigned digit_count() {
    static const unsigned counts[] = {0, 1, 1, 2, 3, 5, 7, 8, 9, 16, 17, 18, 19, 20, 25, 40};
    return counts[below(sizeof counts / sizeof counts[0])];
  }
  std::string zeros() { return chance(30) ? std::string(below(50), '0') : std::string(); }

  std::string exponent() {
    static const char* const letters[] = {"E", "e", "D", "d", "E ", " E"};
    static const int near_limits[] = {38, 39, -38, -45, -46, 308, 309, -308, -324, -330, 314, 315, -346, -347, 0, 5};
    std::string text = pick(letters);
    text += pick({"", "", "+", "-"});
    if (chance(10)) return text;  // a letter with no digits
    const int value = chance(60) ? near_limits[below(16)] + static_cast<int>(below(5)) - 2
                                 : static_cast<int>(random_() % 100000);
    text += std::to_string(value < 0 ? -value : value);
    return text;
  }

  std::string decimal() {
    std::string text = pick({"", "", " ", "  ", "\t", "\n "});
    text += pick({"", "", "+", "-", "- "});
    text += zeros() + digits(digit_count());
    if (chance(50)) text += "." + zeros() + digits(digit_count());
    if (chance(5)) text += "." + digits(below(3));
    if (chance(50)) text += exponent();
    if (chance(20)) text += std::string(chance(30) ? " " : "") + pick({"!", "#", "%", "&"});
    if (chance(30)) text += pick({",", ",5", "abc", "x", " ", ".", "-", "+1", "\"", "\x82", "\r", "%"});
    return text;
  }

  std::string prefixed() {
    std::string text = pick({"", " "});
    text += "&";
    const char* prefix = pick({"H", "h", "O", "o", ""});
    text += prefix;
    if (chance(20)) text += pick({"+", "-"});
    const unsigned base = (*prefix == 'H' || *prefix == 'h') ? 16 : 8;
    const unsigned count = below(13);
    text += digits(count, base == 16 ? 16 : 10);  // octal sometimes meets an 8 or 9
    if (chance(25)) text += pick({"!", "#", "%", "&", " %"});
    if (chance(25)) text += pick({",", " ", "G", "8", "9", "x", ".5"});
    return text;
  }

  std::string boundary() {
    static const char* const fields[] = {
        "3.4028235E38", "3.40282357E38", "3.4028235677973366E38", "3.4028235677973362E38",
        "340282356779733661637539395458142568448", "1.7976931348623157E308",
        "1.7976931348623158E308", "1.797693134862315807E308", "7.006492321624085E-46",
        "7.006492321624086E-46", "1.401298464324817E-45", "1.175494350822288E-38",
        "2.2250738585072014E-308", "4.9406564584124654E-324", "2.4703282292062327E-324",
        "16777217", "16777219", "1.0000000596046448", "32767%", "32768%", "-32768%", "-32769%",
        "2147483647&", "2147483648&", "-2147483648&", "-2147483649&", "0.5E-99999", "1E99999",
        "1E-346", "1E314", "1E-347", "1E315", "123456789012345678", "1234567890123456789",
        "999999999999999999", "&HFFFFFFFF", "&H100000000", "&O37777777777", "&O40000000000",
        "&HFFFF&", "&HFFFF%", "&H8000", "&H-8000%", "&H-80000000&",
    };
    std::string text = pick(fields);
    if (chance(50) && text.back() >= '0' && text.back() <= '9') text += digits(below(4));
    return text;
  }

  std::string alphabet_soup() {
    static const char alphabet[] = "0123456789..+-eEdD &HhOo!#%,\t\r\nxA";
    std::string text;
    for (unsigned n = below(30); n > 0; --n) text += alphabet[below(sizeof alphabet - 1)];
    return text;
  }
};

TEST(UnitsAgree, FieldReaderOnAGeneratedCorpus) {
  FieldGenerator generator(0x5EED'F1E1D);
  unsigned errors_seen[14] = {};
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string field = generator.next();
    const auto* line = reinterpret_cast<const std::uint8_t*>(field.c_str());
    const FieldResult hard = read_field<HardUnit>(line, 0);
    const FieldResult soft = read_field<SoftUnit>(line, 0);
    ASSERT_EQ(hard.error, soft.error) << '"' << field << '"';
    ++errors_seen[hard.error];
    if (hard.error != 0) continue;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(hard.value), std::bit_cast<std::uint32_t>(soft.value))
        << '"' << field << '"';
    ASSERT_EQ(hard.terminator, soft.terminator) << '"' << field << '"';
    ASSERT_EQ(hard.next, soft.next) << '"' << field << '"';
  }
  // The corpus reaches every outcome often enough to mean something.
  EXPECT_GT(errors_seen[0], 100'000u);
  EXPECT_GT(errors_seen[6], 10'000u);
  EXPECT_GT(errors_seen[13], 10'000u);
}

#endif  // DEGCALC_HARD_UNIT

// The lean operations of the conversions give what the unit's own operations give, on the
// operands that the conversions use: positive values whose stores reach every binade of
// binary64 and Single, their subnormals and their overflow, and products of normal values.
template <typename U>
void expect_lean_operations_match() {
  using C = ConversionUnit<U>;
  std::mt19937_64 random(0x1EA4);
  [[maybe_unused]] typename U::Environment environment;
  for (int i = 0; i < 300'000; ++i) {
    std::uint64_t significand = random() | 0x8000000000000000u;
    if (i % 4 == 0) significand &= ~std::uint64_t{0x7FF};  // ties and exact values
    if (i % 8 == 0) significand = (significand & ~std::uint64_t{0xFFFFFFFFFF}) | 0x8000000000;
    const auto exponent = static_cast<std::uint16_t>(16383 - 1100 + static_cast<int>(random() % 2150));
    const Extended image{significand, exponent};
    const typename U::value a = U::from_bits(image);
    Flags ignored = 0;
    ASSERT_EQ(C::to_double(C::from_bits(image)), U::to_double(a, ignored)) << std::hex << significand << ' ' << exponent;
    ASSERT_EQ(C::to_single(C::from_bits(image)), U::to_single(a, ignored)) << std::hex << significand << ' ' << exponent;
    const Extended other{random() | 0x8000000000000000u, static_cast<std::uint16_t>(16383 - 1200 + random() % 2400)};
    ASSERT_EQ(C::bits(C::mul(C::from_bits(image), C::from_bits(other))),
              U::bits(U::mul(a, U::from_bits(other), ignored)))
        << std::hex << significand << ' ' << exponent << " * " << other.significand << ' ' << other.sign_exponent;
  }
  for (const std::uint64_t integer : {0ull, 1ull, 12345ull, 0x7FFFFFFFFFFFFFFFull, 999999999999999999ull}) {
    ASSERT_EQ(C::bits(C::from_integer(integer)), U::bits(U::from_integer(integer))) << integer;
  }
  ASSERT_EQ(C::to_single(C::from_integer(0)), 0u);
}

TEST(LeanOperations, SoftwareUnit) { expect_lean_operations_match<SoftUnit>(); }
#if DEGCALC_HARD_UNIT
TEST(LeanOperations, HardwareUnit) { expect_lean_operations_match<HardUnit>(); }
#endif

// The number text from the exact decimal value: its first 16 significant digits rounded to
// nearest by MPFR, then the digit rules on strings.
std::string mpfr_number_text(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  if (value == 0.0f) return " 0";
  mpfr_t exact;
  mpfr_init2(exact, 64);
  mpfr_set_flt(exact, value < 0 ? -value : value, MPFR_RNDN);
  char raw[32];
  mpfr_exp_t point = 0;
  mpfr_get_str(raw, &point, 10, 16, exact, MPFR_RNDN);  // 0.raw * 10^point
  mpfr_clear(exact);
  std::string digits(raw);
  long exponent = point - 16;  // value = digits * 10^exponent
  reference::round_to_seven(digits, exponent);
  return reference::layout(value < 0, digits, exponent);
}

template <typename U>
void expect_reference_texts() {
  int checked = 0;
  for (const std::uint32_t bits : sample_patterns()) {
    if ((bits & 0x7FFFFFFFu) >= 0x7F800000u) continue;
    NumberTextBuffer buffer;
    ASSERT_EQ(number_text<U>(std::bit_cast<float>(bits), buffer), mpfr_number_text(bits))
        << std::hex << bits;
    ++checked;
  }
  EXPECT_GT(checked, 1'000'000);
}

TEST(NumberTextReference, SoftwareUnitMatchesTheExactDecimalValue) { expect_reference_texts<SoftUnit>(); }
#if DEGCALC_HARD_UNIT
TEST(NumberTextReference, HardwareUnitMatchesTheExactDecimalValue) { expect_reference_texts<HardUnit>(); }
#endif

// Seeded random patterns against the exact value in integer arithmetic, the reference of the
// exhaustive long run, and against the MPFR one, so the two references hold each other too.
template <typename U>
void expect_exact_texts_on_seeded_patterns(std::uint64_t seed) {
  samples::Random random(seed);
  for (int i = 0; i < 300'000; ++i) {
    const auto bits = static_cast<std::uint32_t>(random.next());
    if ((bits & 0x7FFFFFFFu) >= 0x7F800000u) continue;
    NumberTextBuffer buffer;
    const std::string exact = reference::exact_number_text(bits);
    ASSERT_EQ(number_text<U>(std::bit_cast<float>(bits), buffer), exact) << std::hex << bits;
    if (i % 16 == 0) {
      ASSERT_EQ(mpfr_number_text(bits), exact) << std::hex << bits;
    }
  }
}

TEST(NumberTextReference, SoftwareUnitMatchesTheExactIntegerValueOnSeededPatterns) {
  expect_exact_texts_on_seeded_patterns<SoftUnit>(31);
}
#if DEGCALC_HARD_UNIT
TEST(NumberTextReference, HardwareUnitMatchesTheExactIntegerValueOnSeededPatterns) {
  expect_exact_texts_on_seeded_patterns<HardUnit>(32);
}
#endif

}  // namespace
}  // namespace degcalc::numbers
