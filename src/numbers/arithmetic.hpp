// The one entry point to the numbers subsystem for the rest of the program: the three
// conversions that the procedure needs, bound to one extended unit (hardware or software).
// Start-up picks the unit once; after that, which one runs is invisible.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace degcalc::numbers {

// The number text of a Single: a sign position and at most seven significant digits,
// 2 to 13 bytes. The conversion writes into this buffer; the next one overwrites it.
struct NumberTextBuffer {
  char bytes[14] = {};
  std::uint8_t length = 0;
  std::string_view text() const { return {bytes, length}; }
};

// What the field reader hands back for one field of a line.
struct FieldResult {
  float value = 0.0f;
  std::uint8_t terminator = 0;  // upper-cased first non-blank after the field; 0 at the end
  std::size_t next = 0;         // position just after the terminator
  unsigned error = 0;           // 0, or the run-time error raised instead: 6 or 13
};

// The formula's result, or the error (6 or 11) that its arithmetic raised.
struct FormulaResult {
  float value = 0.0f;
  unsigned error = 0;
};

struct Arithmetic {
  const char* name;  // "hardware" or "software"
  // line holds the field text and ends with a zero byte; start indexes into it.
  FieldResult (*read_field)(const std::uint8_t* line, std::size_t start);
  std::string_view (*number_text)(float value, NumberTextBuffer& buffer);
  // degrees + minutes / 60 + seconds / 3600, five roundings, the store to Single last.
  FormulaResult (*formula)(float degrees, float minutes, float seconds);
};

bool hardware_unit_present();
bool hardware_unit_ready();  // its settings take: preparing the environment succeeds
const Arithmetic& hardware_arithmetic();  // only when hardware_unit_present()
const Arithmetic& software_arithmetic();

}  // namespace degcalc::numbers
