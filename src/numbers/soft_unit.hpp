// The software extended unit: the x87's extended arithmetic in integer operations only,
// bit for bit and flag for flag the same as the hardware unit under its working settings.
#pragma once
#include <cstdint>

#include "numbers/extended.hpp"

namespace degcalc::numbers {

// The settings (64-bit precision, round to nearest even, every exception masked) are built
// into every operation, so the environment has nothing to set. Results follow the masked
// responses of the x87: an overflow gives an infinity, an underflow a denormal or zero, an
// invalid operation the quiet NaN operand or the indefinite NaN (sign set, 0xC000...0).
// Unnormals, pseudo-infinities and pseudo-NaNs are invalid operands; pseudo-denormals count
// as denormals with the smallest normal exponent.
struct SoftUnit {
  using value = Extended;

  struct Environment {
    Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
  };

  // The widenings are exact; like the x87's load, they quiet a signalling NaN.
  static Extended from_single(std::uint32_t single);
  static Extended from_double(std::uint64_t wide);
  static Extended from_integer(std::uint64_t wide);

  static Extended add(Extended a, Extended b, Flags& flags);
  static Extended sub(Extended a, Extended b, Flags& flags);
  static Extended mul(Extended a, Extended b, Flags& flags);
  static Extended div(Extended a, Extended b, Flags& flags);
  static Extended negate(Extended a) {
    a.sign_exponent ^= extended_sign_bit;
    return a;
  }
  // -1 less, 0 equal, 1 greater, 2 unordered; any NaN operand raises invalid.
  static int compare(Extended a, Extended b, Flags& flags);

  // Stores: one rounding from the exact extended value, tininess detected after rounding.
  static std::uint64_t to_double(Extended a, Flags& flags);
  static std::uint32_t to_single(Extended a, Flags& flags);

  static Extended bits(Extended a) { return a; }
  static Extended from_bits(Extended image) { return image; }
};

}  // namespace degcalc::numbers
