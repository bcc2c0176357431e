// The arithmetic that the two number conversions do, on one extended unit. Their operands are
// always positive normal values whose products stay far inside the extended range, and they
// read no exception flag (an overflowing store shows in its result). That lets each unit run
// them in a lean form: the hardware unit as bare x87 instructions on the register stack under
// its one environment, the software unit with a product that skips the unpacking of special
// operands and ends, like every software result, in the one round-and-pack.
#pragma once
#include <cstddef>
#include <cstdint>

#include "numbers/extended.hpp"
#include "numbers/format.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_rounding.hpp"
#include "numbers/soft_unit.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// Positive values only: their bit images order like the values.
constexpr bool at_least(const Extended& value, const Extended& limit) {
  const std::int32_t exponent = biased_exponent(value), limit_exponent = biased_exponent(limit);
  return exponent != limit_exponent ? exponent > limit_exponent : value.significand >= limit.significand;
}

// A store's result shows whether it overflowed: an infinity from a finite operand.
constexpr bool single_overflowed(std::uint32_t single) { return single_format.is_special(single); }

template <ExtendedUnit U>
struct ConversionUnit;

// The bit image of a store format holding a positive extended value or zero, rounded once
// to nearest with ties to even: gradual underflow below the normal range, the infinity above.
template <const BinaryFormat& format>
std::uint64_t store_magnitude(const Extended& a) {
  if (a.significand == 0) return 0;
  Flags ignored = 0;
  return detail::pack_store(detail::round_and_pack(false, biased_exponent(a), a.significand, 0, format, ignored),
                            format);
}

template <>
struct ConversionUnit<SoftUnit> {
  using value = Extended;
  using Environment = SoftUnit::Environment;

  static value from_single(std::uint32_t single) { return SoftUnit::from_single(single); }
  static value from_double(std::uint64_t wide) { return SoftUnit::from_double(wide); }
  static value from_integer(std::uint64_t wide) { return SoftUnit::from_integer(wide); }
  // Both operands positive and normal, the product normal: the 128-bit product, normalized so
  // that its top bit is bit 127, rounded once to 64 bits.
  static value mul(const value& a, const value& b) {
    const detail::u128 product = static_cast<detail::u128>(a.significand) * b.significand;
    const bool top_bit = static_cast<std::uint64_t>(product >> 127) != 0;
    const detail::u128 aligned = top_bit ? product : product << 1;
    const std::int32_t exponent =
        biased_exponent(a) + biased_exponent(b) - extended_bias + (top_bit ? 1 : 0);
    Flags ignored = 0;
    return detail::pack_extended(detail::round_and_pack(false, exponent, static_cast<std::uint64_t>(aligned >> 64),
                                                        static_cast<std::uint64_t>(aligned), extended_format,
                                                        ignored));
  }
  static std::uint64_t to_double(const value& a) { return store_magnitude<double_format>(a); }
  static std::uint32_t to_single(const value& a) {
    return static_cast<std::uint32_t>(store_magnitude<single_format>(a));
  }
  static Extended bits(value a) { return a; }
  static const value& from_bits(const Extended& image) { return image; }
};

#if DEGCALC_HARD_UNIT

static_assert(offsetof(Extended, sign_exponent) == 8, "an extended image is the x87's 80-bit layout");

// Each operation is one asm block on the x87 register stack ("t" is its top, "u" the register
// below), so values stay in registers, and the compiler keeps every block inside the
// environment and cannot fold it.
template <>
struct ConversionUnit<HardUnit> {
  using value = long double;
  using Environment = x87::Environment;

  // The widenings read no flags in the unit either.
  static value from_single(std::uint32_t single) { return HardUnit::from_single(single); }
  static value from_double(std::uint64_t wide) { return HardUnit::from_double(wide); }
  // Below 2^63, where the signed integer load is exact.
  static value from_integer(std::uint64_t wide) {
    value result;
    asm volatile("fildq %1" : "=t"(result) : "m"(wide));
    return result;
  }
  static value mul(value a, value b) {
    value result;
    asm volatile("fmulp" : "=t"(result) : "0"(a), "u"(b) : "st(1)");
    return result;
  }
  static std::uint64_t to_double(value a) {
    std::uint64_t result;
    asm volatile("fstpl %0" : "=m"(result) : "t"(a) : "st");
    return result;
  }
  static std::uint32_t to_single(value a) {
    std::uint32_t result;
    asm volatile("fstps %0" : "=m"(result) : "t"(a) : "st");
    return result;
  }
  static Extended bits(value a) {
    Extended image;
    asm volatile("fstpt %0" : "=m"(image) : "t"(a) : "st");
    return image;
  }
  // Loads straight from the image, a table entry or a constant, without copying it first.
  static value from_bits(const Extended& image) {
    value result;
    asm volatile("fldt %1" : "=t"(result) : "m"(image));
    return result;
  }
};

#endif

}  // namespace degcalc::numbers
