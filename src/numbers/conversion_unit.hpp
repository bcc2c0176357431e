// The arithmetic that the two number conversions do, on one extended unit. Their operands are
// always positive normal values whose products stay far inside the extended range, and they
// read no exception flag (an overflowing store shows in its result). That lets each unit run
// them in a lean form: the native long double as bare x87 instructions on the register stack
// under one control-word switch per conversion, the software unit with a multiplication that
// skips the unpacking of special operands. Every other unit uses its own operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "numbers/extended.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// Positive values only: their bit images order like the values.
constexpr bool at_least(const Extended& value, const Extended& limit) {
  const unsigned exponent = value.sign_exponent & 0x7FFFu, limit_exponent = limit.sign_exponent & 0x7FFFu;
  return exponent != limit_exponent ? exponent > limit_exponent : value.significand >= limit.significand;
}

// A store's result shows whether it overflowed: an infinity from a finite operand.
constexpr bool single_overflowed(std::uint32_t single) { return (single & 0x7F800000u) == 0x7F800000u; }

// Any unit: its own operations, their flags dropped. Values are positive or zero, and
// from_integer takes integers below 2^63.
template <ExtendedUnit U>
struct ConversionUnit {
  using value = typename U::value;
  using Environment = typename U::Environment;

  static value from_single(std::uint32_t single) { return U::from_single(single); }
  static value from_double(std::uint64_t wide) { return U::from_double(wide); }
  static value from_integer(std::uint64_t wide) { return U::from_integer(wide); }
  static value mul(value a, value b) {
    Flags ignored = 0;
    return U::mul(a, b, ignored);
  }
  static std::uint64_t to_double(value a) {
    Flags ignored = 0;
    return U::to_double(a, ignored);
  }
  static std::uint32_t to_single(value a) {
    Flags ignored = 0;
    return U::to_single(a, ignored);
  }
  static Extended bits(value a) { return U::bits(a); }
  static value from_bits(const Extended& image) { return U::from_bits(image); }
};

// The bit image of a binary format with `precision` significand bits (the leading one
// included) holding a positive extended value or zero, rounded to nearest with ties to even:
// gradual underflow below the normal range, the infinity above it.
template <int precision, int exponent_bits>
constexpr std::uint64_t store_magnitude(const Extended& a) {
  constexpr int bias = (1 << (exponent_bits - 1)) - 1;
  constexpr int fraction_bits = precision - 1;
  constexpr std::uint64_t infinity = ((std::uint64_t{1} << exponent_bits) - 1) << fraction_bits;
  if (a.significand == 0) return 0;
  const int biased = (a.sign_exponent & 0x7FFF) - 16383 + bias;
  // Significand bits below the format's last place: more of them below the normal range.
  const int dropped = 64 - precision + (biased < 1 ? 1 - biased : 0);
  if (dropped > 64) return 0;  // below half the smallest subnormal
  const unsigned __int128 whole = a.significand;
  const std::uint64_t kept = static_cast<std::uint64_t>(whole >> dropped);
  const std::uint64_t rest = static_cast<std::uint64_t>(whole & ((static_cast<unsigned __int128>(1) << dropped) - 1));
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  const std::uint64_t rounded = kept + (rest > half || (rest == half && (kept & 1)) ? 1 : 0);
  // The leading one of a normal result adds one to its exponent field, and so does a carry
  // out of the significand; a subnormal that carries becomes the smallest normal by itself.
  const std::uint64_t image =
      biased < 1 ? rounded : (static_cast<std::uint64_t>(biased - 1) << fraction_bits) + rounded;
  return image >= infinity ? infinity : image;
}

// A unit whose values are the extended bit images themselves (the software unit).
template <ExtendedUnit U>
  requires std::is_same_v<typename U::value, Extended>
struct ConversionUnit<U> {
  using value = Extended;
  using Environment = typename U::Environment;

  static value from_single(std::uint32_t single) { return U::from_single(single); }
  static value from_double(std::uint64_t wide) { return U::from_double(wide); }
  static value from_integer(std::uint64_t wide) { return U::from_integer(wide); }
  // Both operands positive and normal, the product normal: the 128-bit product, rounded once
  // to 64 bits, to nearest with ties to even. The stores round the exact value once.
  static value mul(const value& a, const value& b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a.significand) * b.significand;
    const bool top_bit = static_cast<std::uint64_t>(product >> 127) != 0;
    const unsigned __int128 aligned = top_bit ? product : product << 1;
    std::uint64_t significand = static_cast<std::uint64_t>(aligned >> 64);
    const std::uint64_t rest = static_cast<std::uint64_t>(aligned);
    int exponent = (a.sign_exponent & 0x7FFF) + (b.sign_exponent & 0x7FFF) - 16383 + (top_bit ? 1 : 0);
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (rest > half || (rest == half && (significand & 1))) {
      if (++significand == 0) {  // carried into the next binade
        significand = half;
        ++exponent;
      }
    }
    return {significand, static_cast<std::uint16_t>(exponent)};
  }
  static std::uint64_t to_double(const value& a) { return store_magnitude<53, 11>(a); }
  static std::uint32_t to_single(const value& a) { return static_cast<std::uint32_t>(store_magnitude<24, 8>(a)); }
  static Extended bits(value a) { return a; }
  static const value& from_bits(const Extended& image) { return image; }
};

#if defined(__x86_64__) || defined(__i386__)

static_assert(offsetof(Extended, sign_exponent) == 8, "an extended image is the x87's 80-bit layout");

// A unit on the native long double. Each operation is one asm block on the x87 register
// stack ("t" is its top, "u" the register below), so values stay in registers, and the
// compiler keeps every block between the control-word switches and cannot fold it.
template <ExtendedUnit U>
  requires std::is_same_v<typename U::value, long double> && (sizeof(long double) >= 10)
struct ConversionUnit<U> {
  using value = long double;

  // 64-bit precision and round to nearest, every exception masked: the working word of the
  // unit. It is usually in force already, and then nothing is switched.
  class Environment {
   public:
    Environment() {
      asm volatile("fnstcw %0" : "=m"(saved_));
      if (saved_ != working) asm volatile("fldcw %0" : : "m"(working) : "memory");
    }
    // Flags raised here must not trap under a previous word that unmasks them.
    ~Environment() {
      if (saved_ != working) asm volatile("fnclex\n\tfldcw %0" : : "m"(saved_) : "memory");
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

   private:
    static constexpr std::uint16_t working = 0x037F;
    std::uint16_t saved_ = 0;
  };

  // The widenings read no flags in the unit either.
  static value from_single(std::uint32_t single) { return U::from_single(single); }
  static value from_double(std::uint64_t wide) { return U::from_double(wide); }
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
