// Prints the results of the three conversions (number text, field reader, formula) for a
// fixed, reproducible set of inputs, one line each, so that two builds can be compared byte
// for byte: the aarch64 build (software unit only) against x86-64's hardware unit.
//
//   numbers_fingerprint [hardware|software]    (default: the unit a run would choose)
//
// The inputs come from a fixed linear congruential generator, not from <random>, whose
// distributions may differ between standard libraries.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"

namespace {

using degcalc::numbers::Arithmetic;

struct Generator {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 32);
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }
};

// Every 4093rd bit pattern, which walks all exponents and signs, and the bit patterns next
// to each power of two and ten that Singles can hold.
void number_texts(const Arithmetic& unit) {
  degcalc::numbers::NumberTextBuffer buffer;
  auto show = [&](std::uint32_t bits) {
    const std::string_view text = unit.number_text(std::bit_cast<float>(bits), buffer);
    std::printf("T %08X %.*s\n", bits, static_cast<int>(text.size()), text.data());
  };
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093) show(static_cast<std::uint32_t>(bits));
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent)
    for (std::uint32_t low = 0; low < 4; ++low) {
      show(exponent << 23 | low);
      show(exponent << 23 | (0x7FFFFF - low));
    }
  float power = 1e-38f;
  for (int i = 0; i < 77; ++i, power *= 10.0f) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(power);
    for (std::uint32_t near = bits - 3; near != bits + 4; ++near) show(near);
  }
}

// Fields as users type them: signs, blanks, digits (many more than a Single holds), a point,
// exponents with E or D, type suffixes, and stray characters after the number.
std::string random_field(Generator& g) {
  static const char* const tails[] = {"", "", "", ",", " ", "!", "#", "%", "x", " 5", "&"};
  std::string text;
  for (std::uint32_t n = g.below(3); n > 0; --n) text += ' ';
  const std::uint32_t sign = g.below(6);
  if (sign == 0) text += '-';
  if (sign == 1) text += '+';
  const std::uint32_t before = g.below(6) == 0 ? 20 + g.below(30) : g.below(9);
  for (std::uint32_t i = 0; i < before; ++i) text += char('0' + g.below(10));
  if (g.below(2)) {
    text += '.';
    for (std::uint32_t n = g.below(12); n > 0; --n) text += char('0' + g.below(10));
  }
  if (g.below(3) == 0) {
    text += "EeDd"[g.below(4)];
    const std::uint32_t exponent_sign = g.below(3);
    if (exponent_sign == 0) text += '-';
    if (exponent_sign == 1) text += '+';
    for (std::uint32_t n = g.below(4); n > 0; --n) text += char('0' + g.below(10));
  }
  text += tails[g.below(sizeof tails / sizeof *tails)];
  return text;
}

void fields(const Arithmetic& unit) {
  Generator g{0x5EED0001};
  for (int i = 0; i < 200000; ++i) {
    const std::string text = random_field(g);
    const auto result = unit.read_field(reinterpret_cast<const std::uint8_t*>(text.c_str()), 0);
    std::printf("F [%s] %08X %02X %zu %u\n", text.c_str(), std::bit_cast<std::uint32_t>(result.value),
                result.terminator, result.next, result.error);
  }
}

// Angles as typed (whole and fractional small numbers), arbitrary Singles, and the values
// where the arithmetic raises errors or must round with care: zeros, infinities, quiet and
// signalling NaNs, the largest and the smallest Singles.
float random_operand(Generator& g) {
  static const std::uint32_t specials[] = {0x00000000, 0x80000000, 0x7F800000, 0xFF800000,
                                           0x7FC00000, 0x7F800001, 0xFFA00000, 0x7F7FFFFF,
                                           0xFF7FFFFF, 0x00000001, 0x807FFFFF, 0x00800000};
  switch (g.below(5)) {
    case 0: return static_cast<float>(g.below(400));
    case 1: return static_cast<float>(g.below(3600000)) / 1000.0f;
    case 2: return std::bit_cast<float>(g.next() & 0x7FFFFFFFu);
    case 3: return std::bit_cast<float>(specials[g.below(sizeof specials / sizeof *specials)]);
    default: return std::bit_cast<float>(g.next());
  }
}

void formulas(const Arithmetic& unit) {
  Generator g{0x5EED0002};
  for (int i = 0; i < 200000; ++i) {
    const float degrees = random_operand(g), minutes = random_operand(g), seconds = random_operand(g);
    const auto result = unit.formula(degrees, minutes, seconds);
    std::printf("R %08X %08X %08X %08X %u\n", std::bit_cast<std::uint32_t>(degrees),
                std::bit_cast<std::uint32_t>(minutes), std::bit_cast<std::uint32_t>(seconds),
                std::bit_cast<std::uint32_t>(result.value), result.error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace degcalc::numbers;
  const bool hardware = argc > 1 ? std::strcmp(argv[1], "hardware") == 0 : hardware_unit_present();
  if (hardware && !hardware_unit_present()) {
    std::fprintf(stderr, "numbers_fingerprint: this build has no hardware unit\n");
    return 2;
  }
  const Arithmetic& unit = hardware ? hardware_arithmetic() : software_arithmetic();
  number_texts(unit);
  fields(unit);
  formulas(unit);
  return 0;
}
