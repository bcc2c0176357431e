// Fuzz target for the field reader: reads the fields of one line as the input operation does,
// with the hardware and the software unit, which must agree on every bit; checks what a field
// reader always owes its caller; and holds plain decimal fields against the C library.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numbers/field_reader.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"

namespace {

using degcalc::numbers::FieldResult;

constexpr std::size_t longest_line = 255;

[[noreturn]] void fault(const char* what, const std::uint8_t* line, std::size_t start) {
  std::fprintf(stderr, "field reader fault: %s\n  start %zu, line:", what, start);
  for (const std::uint8_t* p = line; *p != 0; ++p) std::fprintf(stderr, " %02X", *p);
  std::fprintf(stderr, "\n");
  std::abort();
}

void check(bool ok, const char* what, const std::uint8_t* line, std::size_t start) {
  if (!ok) fault(what, line, start);
}

bool same(const FieldResult& a, const FieldResult& b) {
  if (a.error != b.error) return false;
  if (a.error != 0) return true;  // nothing else is handed back with an error
  return std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value) &&
         a.terminator == b.terminator && a.next == b.next;
}

constexpr std::uint8_t upper(std::uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - 32 : byte; }

// What every result owes the input operation, whatever the line.
void check_result(const FieldResult& r, const std::uint8_t* line, std::size_t length, std::size_t start) {
  check(r.error == 0 || r.error == 6 || r.error == 13, "error other than 6 or 13", line, start);
  if (r.error != 0) return;
  check(std::isfinite(r.value), "accepted value is not finite", line, start);
  check(r.next <= length, "next position past the end of the line", line, start);
  check(r.next >= start, "next position before the start", line, start);
  if (r.terminator == 0) {
    check(r.next == length, "end mark handed back away from the end of the line", line, start);
  } else {
    check(r.next >= 1 && upper(line[r.next - 1]) == r.terminator, "terminator is not the byte before next", line, start);
    check(r.terminator != ' ' && r.terminator != '\t' && r.terminator != '\n', "blank handed back as terminator", line, start);
  }
}

// A field that is a plain decimal number from its first byte to the end of the line, with no
// blanks, suffix or prefix: the C library reads it too, to within one unit in the last place
// (the field reader's three roundings may differ from one correct rounding).
bool plain_decimal(const std::uint8_t* text, std::string& for_strtod) {
  const char* p = reinterpret_cast<const char*>(text);
  std::string out;
  if (*p == '+' || *p == '-') out += *p++;
  bool nonzero = false;
  int digits = 0;
  bool point = false;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      nonzero |= *p != '0';
      ++digits;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
    out += *p;
  }
  if (!nonzero) return false;
  if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') {
    out += 'E';
    ++p;
    if (*p == '+' || *p == '-') out += *p++;
    int exponent_digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++exponent_digits) out += *p;
    if (exponent_digits == 0 || exponent_digits > 4) return false;
  }
  if (*p != 0) return false;
  for_strtod = out;
  return true;
}

std::int64_t ordered(float value) {
  const std::int32_t bits = std::bit_cast<std::int32_t>(value);
  return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7FFFFFFF) : bits;
}

void check_against_c_library(const FieldResult& r, const std::uint8_t* line, std::size_t start) {
  std::string text;
  if (!plain_decimal(line + start, text)) return;
  const double exact = std::strtod(text.c_str(), nullptr);
  const double largest_single = 3.4028234663852886e38;
  if (r.error == 6) {
    check(std::fabs(exact) >= largest_single * (1 - 1e-15), "overflow below the Single range", line, start);
    return;
  }
  check(r.error == 0, "type mismatch on a plain decimal", line, start);
  check(std::fabs(exact) < 3.4028236e38, "no overflow beyond the Single range", line, start);
  const float nearest = static_cast<float>(exact);
  check(std::llabs(ordered(r.value) - ordered(nearest)) <= 1, "value more than one unit from the C library's", line, start);
}

template <typename Reader>
void read_all_fields(const std::uint8_t* line, std::size_t length, Reader hard, Reader soft) {
  std::size_t start = 0;
  for (int fields = 0; fields <= static_cast<int>(length); ++fields) {
    const FieldResult s = soft(line, start);
    check_result(s, line, length, start);
    if (hard) check(same(hard(line, start), s), "hardware and software units disagree", line, start);
    check_against_c_library(s, line, start);
    if (s.error != 0 || s.terminator != ',') return;
    start = s.next;
  }
  fault("more fields than bytes", line, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A line as the line editor returns it: at most 255 bytes, none of them zero, then a zero.
  std::uint8_t line[longest_line + 1];
  std::size_t length = 0;
  for (; length < size && length < longest_line && data[length] != 0; ++length) line[length] = data[length];
  line[length] = 0;
  using Reader = FieldResult (*)(const std::uint8_t*, std::size_t);
#if DEGCALC_HARD_UNIT
  Reader hard = degcalc::numbers::read_field<degcalc::numbers::HardUnit>;
#else
  Reader hard = nullptr;
#endif
  read_all_fields<Reader>(line, length, hard, degcalc::numbers::read_field<degcalc::numbers::SoftUnit>);
  return 0;
}
