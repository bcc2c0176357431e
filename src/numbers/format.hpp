// The binary formats that values are rounded into and widened from (Single, binary64 and the
// extended format), each told by its precision and exponent width, so that no bias, field
// or infinity pattern is written out by hand.
#pragma once
#include <cstdint>

#include "numbers/extended.hpp"

namespace degcalc::numbers {

struct BinaryFormat {
  int precision;  // significand bits, the leading one included
  int exponent_bits;

  constexpr int fraction_bits() const { return precision - 1; }
  constexpr std::int32_t bias() const { return (std::int32_t{1} << (exponent_bits - 1)) - 1; }
  // The largest biased exponent of a finite value; the field above it is all ones.
  constexpr std::int32_t max_biased() const { return (std::int32_t{1} << exponent_bits) - 2; }
  constexpr std::int32_t special_field() const { return max_biased() + 1; }

  // The bit image of the two store formats: sign, exponent field, fraction.
  constexpr int sign_position() const { return exponent_bits + fraction_bits(); }
  constexpr std::uint64_t sign_bit() const { return std::uint64_t{1} << sign_position(); }
  constexpr std::uint64_t magnitude_mask() const { return sign_bit() - 1; }
  constexpr std::uint64_t fraction_mask() const { return (std::uint64_t{1} << fraction_bits()) - 1; }
  constexpr std::uint64_t quiet_bit() const { return std::uint64_t{1} << (fraction_bits() - 1); }
  constexpr std::uint64_t infinity() const {
    return static_cast<std::uint64_t>(special_field()) << fraction_bits();
  }
  constexpr std::int32_t exponent_field(std::uint64_t image) const {
    return static_cast<std::int32_t>((image >> fraction_bits()) & static_cast<std::uint64_t>(special_field()));
  }
  // Infinities and NaNs: the exponent field all ones.
  constexpr bool is_special(std::uint64_t image) const {
    return (image & magnitude_mask()) >= infinity();
  }
};

inline constexpr BinaryFormat single_format{24, 8};
inline constexpr BinaryFormat double_format{53, 11};
inline constexpr BinaryFormat extended_format{64, 15};

static_assert(extended_format.bias() == extended_bias);
static_assert(extended_format.special_field() == extended_exponent_field);

}  // namespace degcalc::numbers
