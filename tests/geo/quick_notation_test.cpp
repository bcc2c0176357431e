// The quick reader of the common lines against the notation reader: on every line the quick
// one takes, the two readings must be the same angles, numbers and separator. Random lines
// built from the bytes both look at, near-misses of the common forms, and the fuzz corpus.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "geo/notation_reader.hpp"
#include "geo/quick_notation.hpp"

namespace degcalc::geo {
namespace {

// A component as offsets into its line, so that the two readings' views compare by place too.
std::string describe(std::string_view line, const Component& c) {
  auto place = [&](std::string_view v) {
    return v.empty() ? std::string("-") : std::to_string(v.data() - line.data()) + "+" + std::to_string(v.size());
  };
  return std::to_string(c.integer) + " f" + place(c.fraction) + " w" + place(c.written);
}

std::string describe(std::string_view line, const Reading& r) {
  std::string text = std::to_string(r.angles) + " sep" + std::to_string(static_cast<int>(r.separator));
  for (int i = 0; i < r.angles; ++i) {
    const Angle& a = r.angle[i];
    text += " | " + std::string(a.negative ? "-" : "+") + " h" + std::to_string(static_cast<int>(a.hemisphere)) +
            " d" + describe(line, a.degrees) + " m" + describe(line, a.minutes) + " s" + describe(line, a.seconds);
  }
  return text;
}

// Whether the quick reader takes the line; if so, its reading must be the notation reader's.
bool quick_agrees(std::string_view line, bool& taken) {
  Reading quick;
  taken = read_common_coordinates(line, quick);
  if (!taken) return true;
  const std::string expected = describe(line, read_coordinates_in_full(line));
  const std::string got = describe(line, quick);
  EXPECT_EQ(got, expected) << "line: \"" << line << "\"";
  return got == expected;
}

// The common forms, which the quick reader must take (else the comparison below is empty).
TEST(QuickNotation, TakesTheCommonFormsAsTheReaderReadsThem) {
  const char* const lines[] = {
      "40.446195,-79.982222", "40.446195, -79.982222", "40.446195;-79.982222", "40.446195\t-79.982222",
      "40.446195 -79.982222", "40d26'46.123\" 0", "40D26'46\" -79d58'56.5\"", "-0", "+12.5", "359.999",
      "0,0", "40 , 79", "  ", "40d26'46\",79", "12.0000000000000000000000000000000000000001 3.5",
      "40d26'46.123\" 0  ", "1.5 2.5 ",
  };
  int taken_count = 0;
  for (const char* line : lines) {
    bool taken = false;
    quick_agrees(line, taken);
    taken_count += taken;
  }
  EXPECT_GE(taken_count, 15);
}

// Lines of the bytes that matter to either reader, short enough to hit every boundary.
std::string random_line(std::mt19937_64& random) {
  static const std::string alphabet[] = {
      "0", "1", "5", "9", "59", "60", "89", "90", "359", "360", "1234567890", ".", "-", "+", " ", "  ", ",",
      ";", "\t", "d", "D", "'", "''", "\"", ":", "m", "s", "N", "S", "E", "W", "x", "\xC2\xB0", "\xE2\x88\x92",
      "\xEF\xBB\xBF", "\xC2\xA0", "0000000000000000000000000000000000000001",
  };
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1), length(0, 12);
  std::string line;
  for (std::size_t n = length(random); n > 0; --n) line += alphabet[pick(random)];
  return line;
}

// The common forms with one piece changed: the quick reader's edges.
std::string near_common_line(std::mt19937_64& random) {
  std::uniform_int_distribution<int> degrees(0, 400), minutes(0, 70), digits(0, 99999), choice(0, 9);
  auto number = [&] { return std::to_string(degrees(random)) + (choice(random) < 6 ? "." + std::to_string(digits(random)) : ""); };
  auto dms = [&] {
    return std::to_string(degrees(random)) + "d" + std::to_string(minutes(random)) + "'" + std::to_string(minutes(random)) +
           (choice(random) < 5 ? "." + std::to_string(digits(random)) : "") + "\"";
  };
  auto angle = [&] {
    const int c = choice(random);
    return std::string(c == 0 ? "-" : c == 1 ? "+" : "") + (choice(random) < 5 ? number() : dms());
  };
  static const char* const between[] = {",", ", ", " ,", ";", "\t", " ", "  ", "", ",,", " N "};
  std::string line = angle();
  if (choice(random) < 8) line += between[choice(random)] + angle();
  if (choice(random) == 0) line += " ";
  if (choice(random) == 0) {  // one byte changed
    std::uniform_int_distribution<std::size_t> at(0, line.size() - 1);
    line[at(random)] = "0.-+ ,;\tdD'\":NSx"[choice(random)];
  }
  return line;
}

TEST(QuickNotation, AgreesWithTheReaderOnRandomAndNearCommonLines) {
  std::mt19937_64 random(20261225);
  std::size_t taken_count = 0;
  for (int i = 0; i < 400000; ++i) {
    const std::string line = i % 2 ? random_line(random) : near_common_line(random);
    bool taken = false;
    if (!quick_agrees(line, taken)) break;
    taken_count += taken;
  }
  EXPECT_GT(taken_count, 50000u);  // the comparison must not be empty
}

TEST(QuickNotation, AgreesWithTheReaderOnTheFuzzCorpus) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DEGCALC_NOTATION_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    bool taken = false;
    if (!quick_agrees(bytes, taken)) break;
    // and each line of it, as the streaming loop would hand them over
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
      if (!quick_agrees(std::string_view(bytes).substr(start, end - start), taken)) return;
  }
  EXPECT_GT(files, 100u);
}

}  // namespace
}  // namespace degcalc::geo
