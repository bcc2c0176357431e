// Runs of common coordinate lines against the line-by-line conversion, in each unit: 3 * 10^5
// seeded blocks of 100 random lines at random places, mostly one angle or a pair of D.F and
// DdM'S.F" (signs, up to 20 fraction digits, degrees past 360, minutes and seconds past 60,
// every separator, blanks around), now and then near-common ones: a hemisphere letter, a
// leading blank, a third number, a stray byte, an empty line, a CR inside, LF or CR LF. Each
// block is converted as the loop does (runs where they are taken, at a random room; the line
// conversion for the line that ends a run) and must give the bytes that the line conversion
// gives for every line; most lines must be taken by a run, so that declining all cannot pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "geo/common_coordinates.hpp"
#include "geo/coordinate_line.hpp"
#include "geo/geo_options.hpp"
#include "extended_samples.hpp"
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"
#include "parallel_sweep.hpp"

namespace degcalc::geo {
namespace {

constexpr std::uint64_t blocks = 300'000;
constexpr int lines_per_block = 100;

using numbers::samples::Random;

std::string digits(Random& random, unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) text += static_cast<char>('0' + random.below(10));
  return text;
}

// Whole numbers mostly in range, now and then just past it.
std::string whole(Random& random, unsigned below) {
  if (random.below(30) == 0) return std::to_string(below + random.below(3));
  if (random.below(40) == 0) return digits(random, random.below(11) + 1);  // leading zeros, ten digits
  // in range after up to 24 zeros; or 2^64 + k, which 64-bit digits without a cap take for k
  if (random.below(60) == 0) return std::string(random.below(25), '0') + std::to_string(random.below(below));
  if (random.below(200) == 0) return "1844674407370955161" + std::to_string(6 + random.below(4));
  return std::to_string(random.below(below));
}

std::string fraction(Random& random) {
  const unsigned count = random.below(10) == 0 ? random.below(21) : random.below(9) + 1;
  return "." + digits(random, count);
}

std::string angle(Random& random) {
  std::string text;
  if (const unsigned sign = random.below(6); sign == 0) text += '-';
  else if (sign == 1) text += '+';
  if (random.below(2) == 0) {
    text += whole(random, 360);
    if (random.below(5) != 0) text += fraction(random);
  } else {
    text += whole(random, 360) + (random.below(10) ? "d" : "D") + whole(random, 60) + "'" + whole(random, 60);
    if (random.below(4) != 0) text += fraction(random);
    text += '"';
  }
  return text;
}

std::string blanks(Random& random) { return std::string(random.below(4) == 0 ? random.below(3) + 1 : 0, ' '); }

std::string random_line(Random& random) {
  static const char* const separators[] = {",", ";", "\t", " ", ", ", " , "};
  static const char* const odd[] = {"N", "E", "S", "W", "x", " ", ",", ":", "\r", "d", ".", "'", "-", "5"};
  std::string line;
  if (random.below(60) != 0) {
    line = angle(random);
    if (random.below(4) != 0) line += separators[random.below(6)] + blanks(random) + angle(random);
    if (random.below(80) == 0) line += " " + angle(random);
    line += blanks(random);
  }
  if (random.below(25) == 0) line.insert(random.below(static_cast<unsigned>(line.size()) + 1), odd[random.below(14)]);
  return line + (random.below(4) == 0 ? "\r\n" : "\n");
}

// The line conversion of every line of the block, as the loop gives it.
std::string line_by_line(const numbers::Arithmetic& arithmetic, const GeoOptions& options, const std::string& block) {
  std::string output;
  for (std::size_t begin = 0; begin < block.size();) {
    const std::size_t line_feed = block.find('\n', begin);
    std::string_view line(block.data() + begin, line_feed - begin);
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf) line.remove_suffix(1);
    char out[longest_coordinate_line];
    output.append(out, convert_coordinates(arithmetic, options, line, crlf ? "\r\n" : "\n", out).length);
    begin = line_feed + 1;
  }
  return output;
}

// Runs where they are taken, each with a room of `room` bytes; the line that ends a run, line
// by line.
std::string in_runs(const numbers::Arithmetic& arithmetic, const GeoOptions& options, const std::string& block,
                    std::size_t room, std::size_t& taken) {
  std::string output;
  std::vector<char> out(room);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
  const std::uint8_t* const end = bytes + block.size();
  for (const std::uint8_t* at = bytes; at < end;) {
    const batch::LineRun run =
        convert_common_coordinates(arithmetic, options.places_or_default(), at, end, out.data(), room);
    output.append(out.data(), run.written);
    at += run.consumed;
    taken += std::count(at - run.consumed, at, '\n');
    if (run.consumed != 0 || at == end) continue;
    const auto* line_feed = static_cast<const std::uint8_t*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    output += line_by_line(arithmetic, options, std::string(reinterpret_cast<const char*>(at), line_feed + 1 - at));
    at = line_feed + 1;
  }
  return output;
}

class CommonCoordinates : public testing::TestWithParam<const char*> {};

TEST_P(CommonCoordinates, GiveTheLineConversionsBytes) {
  const numbers::Arithmetic& arithmetic = std::string(GetParam()) == "hardware" && numbers::hardware_unit_present()
                                              ? numbers::hardware_arithmetic()
                                              : numbers::software_arithmetic();
  struct Case {
    std::string block;
    GeoOptions options;
    std::size_t room;
  };
  auto case_of = [](std::uint64_t index) {
    Random random(index * 7919 + 20261225);
    Case c;
    c.options.places = random.below(3) == 0 ? -1 : static_cast<int>(random.below(16));
    c.room = longest_coordinate_line + random.below(2000);
    for (int i = 0; i < lines_per_block; ++i) c.block += random_line(random);
    return c;
  };
  std::atomic<std::uint64_t> taken_lines{0};
  const auto failure = numbers::sweep::first_failure(blocks, [&](std::uint64_t index) {
    const Case c = case_of(index);
    std::size_t taken = 0;
    const bool same = in_runs(arithmetic, c.options, c.block, c.room, taken) == line_by_line(arithmetic, c.options, c.block);
    taken_lines.fetch_add(taken, std::memory_order_relaxed);
    return same;
  });
  if (failure) {
    const Case c = case_of(*failure);
    std::size_t taken = 0;
    const std::string runs = in_runs(arithmetic, c.options, c.block, c.room, taken);
    const std::string lines = line_by_line(arithmetic, c.options, c.block);
    std::size_t line = 0, at = 0;
    while (at < runs.size() && at < lines.size() && runs[at] == lines[at]) line += runs[at++] == '\n';
    std::size_t begin = 0;
    for (std::size_t i = 0; i < line; ++i) begin = c.block.find('\n', begin) + 1;
    ADD_FAILURE() << "block " << *failure << " at " << c.options.places << " places, line " << line + 1 << ": "
                  << testing::PrintToString(c.block.substr(begin, c.block.find('\n', begin) + 1 - begin));
  }
  EXPECT_GT(taken_lines.load(), blocks * lines_per_block / 2) << "runs take most lines";
}

INSTANTIATE_TEST_SUITE_P(Units, CommonCoordinates, testing::Values("hardware", "software"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace degcalc::geo
