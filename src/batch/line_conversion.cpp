// Fields, formula and number text for one line of a batch.
#include "batch/line_conversion.hpp"

#include <cstring>
#include <string_view>

#include "errors/message_table.hpp"

namespace degcalc::batch {
namespace {

constexpr int fields_per_line = 3;
constexpr std::uint8_t field_separator = ',';
constexpr std::string_view error_prefix = "ERROR: ";

std::size_t put(char* out, std::size_t at, std::string_view text) {
  std::memcpy(out + at, text.data(), text.size());
  return at + text.size();
}

LineOutcome message_line(char* out, std::string_view message) {
  std::size_t at = put(out, 0, error_prefix);
  at = put(out, at, message);
  out[at++] = '\n';
  return {at, true};
}

LineOutcome error_line(char* out, unsigned error) {
  return message_line(out, errors::message_for_error(static_cast<std::uint16_t>(error)));
}

}  // namespace

LineOutcome refused_line(char* out) {
  return message_line(out, *errors::look_up_message(errors::message_redo_from_start));
}

LineOutcome convert_line(const numbers::Arithmetic& arithmetic, const std::uint8_t* line,
                         std::size_t length, char* out) {
  float values[fields_per_line] = {0.0f, 0.0f, 0.0f};
  std::size_t position = 0;
  for (int field = 0; field < fields_per_line; ++field) {
    const numbers::FieldResult read = arithmetic.read_field(line, position);
    if (read.error != 0) return error_line(out, read.error);
    values[field] = read.value;
    // A zero byte inside the line ends the field reader's line early. Redirected input reads
    // it as character 254, which no number holds: the line is refused as it would be there.
    if (read.terminator == numbers::end_of_line) {
      if (read.next != length) return refused_line(out);
      break;
    }
    if (read.terminator != field_separator || field + 1 == fields_per_line) return refused_line(out);
    position = read.next;
  }
  const numbers::FormulaResult result = arithmetic.formula(values[0], values[1], values[2]);
  if (result.error != 0) return error_line(out, result.error);
  numbers::NumberTextBuffer buffer;
  std::string_view text = arithmetic.number_text(result.value, buffer);
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);  // the sign position
  std::size_t at = put(out, 0, text);
  out[at++] = '\n';
  return {at, false};
}

}  // namespace degcalc::batch
