// The batch mode: the answers' line conversion through the file modes' streaming loop.
#include "batch/batch_run.hpp"

#include <cstring>

#include "batch/common_lines.hpp"
#include "batch/line_conversion.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/unit_choice.hpp"

namespace degcalc::batch {
namespace {

constexpr std::uint8_t zero_byte = 0;
constexpr std::uint8_t character_254 = 254;

// A zero byte and byte 254 as redirected input reads them: the zero byte is the character
// 254, byte 254 is refused and leaves nothing in the line. Returns the new length.
std::size_t as_redirected_input(std::uint8_t* line, std::size_t length) {
  if (!std::memchr(line, zero_byte, length) && !std::memchr(line, character_254, length)) return length;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (line[i] == character_254) continue;
    line[kept++] = line[i] == zero_byte ? character_254 : line[i];
  }
  return kept;
}

class AnswerLines final : public LineConverter {
 public:
  explicit AnswerLines(const numbers::Arithmetic& arithmetic) : arithmetic_(arithmetic) {}
  std::size_t longest_output(std::size_t) const override { return longest_output_line; }
  // The byte after the line becomes the field reader's zero; results end in LF whatever the
  // input's line end.
  LineOutcome convert(std::uint8_t* line, std::size_t length, bool, char* out) override {
    length = as_redirected_input(line, length);
    line[length] = 0;
    return convert_line(arithmetic_, line, length, out);
  }
  LineRun convert_run(const std::uint8_t* begin, const std::uint8_t* end, char* out, std::size_t room) override {
    return convert_common_lines(arithmetic_, begin, end, out, room);
  }
  bool converts_runs() const override { return true; }
  LineOutcome too_long(char* out) override { return refused_line(out); }
  bool lines_independent() const override { return true; }

 private:
  const numbers::Arithmetic& arithmetic_;
};

}  // namespace

const numbers::Arithmetic* batch_arithmetic(const std::optional<std::string>& no87) {
  return numbers::prepared_arithmetic(numbers::choose_unit(no87, numbers::hardware_unit_present()));
}

int run_batch(std::span<const std::string_view> files, const numbers::Arithmetic& arithmetic,
              platform::ByteStreams& streams, unsigned jobs) {
  AnswerLines lines(arithmetic);
  return stream_lines(files, lines, streams, jobs);
}

}  // namespace degcalc::batch
