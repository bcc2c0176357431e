// The input operation: writes a prompt, reads a line with the line editor, splits it into
// fields at commas, converts each with the field reader and assigns the values only once the
// whole line is accepted. A line that cannot be used is answered with "Redo from start" and
// asked for again.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "input/line_state.hpp"

#include "numbers/arithmetic.hpp"
#include "platform/console.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::input {

// The target types of a request, by their bytes in the request format. Only Single targets
// are read by this program; a request naming another type is a programming error.
enum class TargetType : std::uint8_t {
  integer16 = 2,
  text = 3,
  single = 4,
  float64 = 8,
  integer32 = 0x14,
};

inline constexpr std::uint8_t option_no_question_mark = 0x01;
inline constexpr std::uint8_t option_no_line_end = 0x02;

// A line of 255 characters holds at most 256 fields (all of them empty, between 255 commas),
// so no accepted line has more values than this; a request for more can never be answered.
inline constexpr std::size_t max_values = line_capacity + 1;

struct InputRequest {
  std::string_view prompt;  // code page 437; may be empty
  std::uint8_t options = 0;
  std::span<const TargetType> targets;
};

class InputOperation {
 public:
  InputOperation(screen::TextScreen& screen, platform::Console& console,
                 const numbers::Arithmetic& arithmetic)
      : screen_(screen), console_(console), arithmetic_(arithmetic) {}

  // Prompts and reads lines until one is accepted; its values become the value list.
  // Throws std::invalid_argument for a target type other than Single.
  void begin(const InputRequest& request);
  // The next value of the value list, in field order, its four bytes unchanged.
  void store(float& target);
  // Discards the value list.
  void end();

 private:
  bool convert(const Line& line, std::span<const TargetType> targets);
  void refuse();

  screen::TextScreen& screen_;
  platform::Console& console_;
  const numbers::Arithmetic& arithmetic_;
  // The value list, held in place so that no answer needs the heap.
  std::array<float, max_values> values_{};
  std::size_t value_count_ = 0;
  std::size_t next_value_ = 0;
};

// The procedure's form: the prompt as it is (no "? "), one Single target, a line end after
// the answer. Returns the accepted value.
float input_single(screen::TextScreen& screen, platform::Console& console,
                   const numbers::Arithmetic& arithmetic, std::string_view prompt);

}  // namespace degcalc::input
