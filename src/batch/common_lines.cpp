// The common lines' one pass: plain fields, the binary64 formula, the number text.
#include "batch/common_lines.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "batch/line_conversion.hpp"
#include "numbers/fast_paths.hpp"

namespace degcalc::batch {
namespace {

constexpr int fields_per_line = 3;

// A plain field's text is shorter than its reach, so each field starts at most one reach after
// the one before, and the byte after the last field's terminator (the LF of a CR LF) lies
// within one byte past the last reach: a common line's bytes all lie this close to its start.
constexpr std::ptrdiff_t line_reach = fields_per_line * numbers::plain_field_reach + 1;

// The fields of a common line and where its LF is, or nullptr when the line is not common.
// Reads nothing at or after at + line_reach, and nothing at or after `end` when `checked`.
template <bool checked>
const std::uint8_t* read_common_fields(const std::uint8_t* at, const std::uint8_t* end, float (&values)[fields_per_line]) {
  if (checked && end - at < line_reach) return nullptr;
  // Unrolled, each field has its own value slot and knows whether a comma may follow it.
#pragma GCC unroll 3
  for (int field = 0; field < fields_per_line; ++field) {
    const std::uint8_t* after = numbers::read_plain_field(at, values[field]);
    if (!after) return nullptr;
    if (*after == ',' && field + 1 < fields_per_line) {
      at = after + 1;
      continue;
    }
    if (*after == '\n') return after;
    if (*after == '\r' && after[1] == '\n') return after + 1;
    return nullptr;
  }
  return nullptr;
}

// The result line of a result: its number text without the sign position's blank, and LF.
// The plain form with one to seven digits before the point is written straight to the line.
std::size_t result_line(const numbers::Arithmetic& arithmetic, float result, char* out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(result);
  const auto magnitude = static_cast<std::uint32_t>(bits & numbers::single_format.magnitude_mask());
  numbers::SevenDigits seven;
  const bool taken = numbers::seven_digits_untrimmed(magnitude, seven);
  if (taken && numbers::plain_form_fast(seven)) [[likely]] {
    const numbers::PlainBody body = numbers::plain_body(seven);
    const bool negative = (bits & numbers::single_format.sign_bit()) != 0;
    out[0] = '-';  // overwritten by the body when the result is positive
    numbers::store_byte_word(out + negative, body.bytes);
    const std::size_t length = negative + static_cast<std::size_t>(body.length);
    out[length] = '\n';
    return length + 1;
  }
  numbers::NumberTextBuffer buffer;
  if (!numbers::number_text_fast_rest(result, taken ? &seven : nullptr, buffer)) arithmetic.number_text(result, buffer);
  const std::size_t skip = buffer.bytes[0] == ' ' ? 1 : 0;  // the sign position's blank
  std::memcpy(out, buffer.bytes + skip, numbers::longest_number_text);
  const std::size_t length = buffer.length - skip;
  out[length] = '\n';
  return length + 1;
}

// Lines are taken in groups, each stage over the whole group before the next: a branch that
// the processor guesses wrong in one stage then costs that stage alone, where one line's
// fields, formula and text in a row would make it wait for the whole line's chain.
constexpr std::size_t group_lines = 64;

struct Group {
  float values[group_lines][fields_per_line];
  float results[group_lines];
  const std::uint8_t* line_feeds[group_lines];
  std::size_t count = 0;
};

// The common lines from `line` on, at most `most` of them.
template <bool checked>
void read_lines(const std::uint8_t* line, const std::uint8_t* end, std::size_t most, Group& group) {
  group.count = 0;
  for (; group.count < most; ++group.count) {
    float (&values)[fields_per_line] = group.values[group.count];
    values[0] = values[1] = values[2] = 0.0f;
    const std::uint8_t* line_feed = read_common_fields<checked>(line, end, values);
    if (!line_feed) return;
    group.line_feeds[group.count] = line_feed;
    line = line_feed + 1;
  }
}

// Each common line starts within line_reach of the one before and reads nothing beyond its own
// reach, so where the block holds `most` reaches from `line` on, no line of the group can read
// past its end, and none is checked against it.
void read_group(const std::uint8_t* line, const std::uint8_t* end, std::size_t most, Group& group) {
  if (end - line >= static_cast<std::ptrdiff_t>(most) * line_reach) read_lines<false>(line, end, most, group);
  else read_lines<true>(line, end, most, group);
}

// The group's results; the group ends before a line whose formula fails.
void compute_group(const numbers::Arithmetic& arithmetic, Group& group) {
  for (std::size_t i = 0; i < group.count; ++i) {
    const float(&values)[fields_per_line] = group.values[i];
    if (numbers::formula_fast(values[0], values[1], values[2], group.results[i])) continue;
    const numbers::FormulaResult exact = arithmetic.formula(values[0], values[1], values[2]);
    if (exact.error != 0) {
      group.count = i;
      return;
    }
    group.results[i] = exact.value;
  }
}

}  // namespace

LineRun convert_common_lines(const numbers::Arithmetic& arithmetic, const std::uint8_t* begin,
                             const std::uint8_t* end, char* out, std::size_t room) {
  LineRun run;
  Group group;
  for (;;) {
    const std::size_t most = std::min(group_lines, (room - run.written) / longest_output_line);
    read_group(begin + run.consumed, end, most, group);
    compute_group(arithmetic, group);
    if (group.count == 0) return run;
    for (std::size_t i = 0; i < group.count; ++i) run.written += result_line(arithmetic, group.results[i], out + run.written);
    run.consumed = static_cast<std::size_t>(group.line_feeds[group.count - 1] + 1 - begin);
    if (group.count < most) return run;
  }
}

}  // namespace degcalc::batch
