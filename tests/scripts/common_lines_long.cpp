// Runs of common lines against the line-by-line conversion, in each unit: 10^6 seeded blocks
// of 100 random lines, mostly of plain fields (1 to 3, signs, points, up to eight digits) with
// now and then an empty field, a fourth field, a blank, a letter or an exponent, LF or CR LF.
// Each block is converted as the loop does (runs where they are taken, the line conversion for
// the line that ends a run) and must give the bytes that the line conversion gives for every
// line; most lines must be taken by a run, so that declining everything cannot pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "batch/common_lines.hpp"
#include "batch/line_conversion.hpp"
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"
#include "parallel_sweep.hpp"

namespace degcalc::batch {
namespace {

constexpr std::uint64_t blocks = 1'000'000;
constexpr int lines_per_block = 100;

struct Random {
  std::uint64_t state;
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

std::string random_field(Random& random) {
  std::string field;
  if (random.below(5) == 0) field += '-';
  const unsigned digits = random.below(20) == 0 ? random.below(12) : random.below(8) + 1;
  const unsigned point = random.below(digits + 3);  // beyond digits: none
  for (unsigned i = 0; i <= digits; ++i) {
    if (i == point) field += '.';
    if (i < digits) field += static_cast<char>('0' + random.below(10));
  }
  static const char* const odd[] = {" ", "e2", "E", "x", "%", "#", ".", "\r", "&H1"};
  if (random.below(50) == 0) field.insert(random.below(static_cast<unsigned>(field.size()) + 1), odd[random.below(9)]);
  return field;
}

std::string random_line(Random& random) {
  std::string line;
  const unsigned fields = random.below(40) == 0 ? 4 : random.below(3) + 1;
  for (unsigned i = 0; i < fields; ++i) line += (i ? "," : "") + random_field(random);
  if (random.below(200) == 0) line += ',';
  return line + (random.below(4) == 0 ? "\r\n" : "\n");
}

// The line conversion of every line of the block, as the loop gives it.
std::string line_by_line(const numbers::Arithmetic& arithmetic, const std::string& block) {
  std::string output;
  for (std::size_t begin = 0; begin < block.size();) {
    const std::size_t line_feed = block.find('\n', begin);
    std::string line = block.substr(begin, line_feed - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char out[longest_output_line];
    const LineOutcome outcome = convert_line(arithmetic, reinterpret_cast<const std::uint8_t*>(line.c_str()), line.size(), out);
    output.append(out, outcome.length);
    begin = line_feed + 1;
  }
  return output;
}

// Runs where they are taken; the line that ends a run, line by line. The block lies in a
// buffer of its own size, so that a sanitizer sees any read past its end; the runs get `room`
// bytes of output at a time, few lines' worth in some blocks, so that most groups of lines
// have the block's bytes for all of them and the last ones of a block do not.
std::string in_runs(const numbers::Arithmetic& arithmetic, const std::string& text, std::size_t room, std::size_t& taken) {
  std::string output;
  const auto block = std::make_unique<std::uint8_t[]>(text.size());
  std::memcpy(block.get(), text.data(), text.size());
  const std::uint8_t* const end = block.get() + text.size();
  for (const std::uint8_t* at = block.get(); at < end;) {
    char out[4096];
    const LineRun run = convert_common_lines(arithmetic, at, end, out, std::min(room, sizeof out));
    output.append(out, run.written);
    at += run.consumed;
    taken += std::count(at - run.consumed, at, '\n');
    if (run.consumed != 0 || at == end) continue;
    const auto* line_feed = static_cast<const std::uint8_t*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    output += line_by_line(arithmetic, std::string(reinterpret_cast<const char*>(at), line_feed + 1 - at));
    at = line_feed + 1;
  }
  return output;
}

// The output room of a block's runs: all of the buffer in half of the blocks, 1 to 64 lines'
// worth in the others.
std::size_t room_of(std::uint64_t index) {
  return index % 2 == 0 ? std::size_t{4096} : longest_output_line * (1 + index / 2 % 64);
}

class CommonLines : public testing::TestWithParam<const char*> {};

TEST_P(CommonLines, GiveTheLineConversionsBytes) {
  const numbers::Arithmetic& arithmetic = std::string(GetParam()) == "hardware" && numbers::hardware_unit_present()
                                              ? numbers::hardware_arithmetic()
                                              : numbers::software_arithmetic();
  auto block_of = [](std::uint64_t index) {
    Random random{index * 7919 + 20261225};
    std::string block;
    for (int i = 0; i < lines_per_block; ++i) block += random_line(random);
    return block;
  };
  std::atomic<std::uint64_t> taken_lines{0};
  const auto failure = numbers::sweep::first_failure(blocks, [&](std::uint64_t index) {
    const std::string block = block_of(index);
    std::size_t taken = 0;
    const bool same = in_runs(arithmetic, block, room_of(index), taken) == line_by_line(arithmetic, block);
    taken_lines.fetch_add(taken, std::memory_order_relaxed);
    return same;
  });
  if (failure) {
    const std::string block = block_of(*failure);
    std::size_t taken = 0;
    const std::string runs = in_runs(arithmetic, block, room_of(*failure), taken), lines = line_by_line(arithmetic, block);
    std::size_t line = 0, at = 0;
    while (at < runs.size() && at < lines.size() && runs[at] == lines[at]) line += runs[at++] == '\n';
    std::size_t begin = 0;
    for (std::size_t i = 0; i < line; ++i) begin = block.find('\n', begin) + 1;
    ADD_FAILURE() << "block " << *failure << ", line " << line + 1 << ": "
                  << testing::PrintToString(block.substr(begin, block.find('\n', begin) + 1 - begin));
  }
  EXPECT_GT(taken_lines.load(), blocks * lines_per_block / 2) << "runs take most lines";
}

INSTANTIATE_TEST_SUITE_P(Units, CommonLines, testing::Values("hardware", "software"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace degcalc::batch
