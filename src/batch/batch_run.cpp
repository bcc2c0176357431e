// The batch mode: the answers' line conversion through the file modes' streaming loop.
#include "batch/batch_run.hpp"

#include "batch/line_conversion.hpp"
#include "numbers/unit_choice.hpp"

namespace degcalc::batch {
namespace {

class AnswerLines final : public LineConverter {
 public:
  explicit AnswerLines(const numbers::Arithmetic& arithmetic) : arithmetic_(arithmetic) {}
  std::size_t longest_output(std::size_t) const override { return longest_output_line; }
  // The byte after the line becomes the field reader's zero; results end in LF whatever the
  // input's line end.
  LineOutcome convert(std::uint8_t* line, std::size_t length, bool, char* out) override {
    line[length] = 0;
    return convert_line(arithmetic_, line, length, out);
  }
  LineOutcome too_long(char* out) override { return refused_line(out); }

 private:
  const numbers::Arithmetic& arithmetic_;
};

}  // namespace

const numbers::Arithmetic* batch_arithmetic(const std::optional<std::string>& no87) {
  return numbers::prepared_arithmetic(numbers::choose_unit(no87, numbers::hardware_unit_present()));
}

int run_batch(std::span<const std::string_view> files, const numbers::Arithmetic& arithmetic,
              platform::ByteStreams& streams) {
  AnswerLines lines(arithmetic);
  return stream_lines(files, lines, streams);
}

}  // namespace degcalc::batch
