// The software extended unit: unpack, operate on integer significands, one round-and-pack.
#include "numbers/soft_unit.hpp"

#include <bit>
#include <limits>
#include <optional>
#include <utility>

#include "numbers/format.hpp"
#include "numbers/soft_rounding.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

static_assert(ExtendedUnit<SoftUnit>);

namespace {

using detail::pack_extended;
using detail::pack_store;
using detail::round_and_pack;
using detail::Rounded;
using detail::u128;

constexpr std::uint64_t integer_bit = extended_integer_bit;
constexpr std::uint64_t quiet_bit = extended_quiet_bit;
// The x87's default NaN for an invalid operation: sign set, quiet bit set, no payload.
constexpr Extended indefinite{integer_bit | quiet_bit, extended_sign_bit | extended_exponent_field};

enum class Kind { zero, finite, infinity, nan, unsupported };

// An operand taken apart. A finite value is sig * 2^(exponent - 16383 - 63) with bit 63 of
// sig set; a denormal's exponent is then below 1.
struct Unpacked {
  Kind kind;
  bool sign;
  bool denormal;  // the operand was a denormal or pseudo-denormal
  std::int32_t exponent;
  std::uint64_t sig;
};

Unpacked unpack(Extended a) {
  const bool sign = a.sign_exponent & extended_sign_bit;
  const std::int32_t field = biased_exponent(a);
  const std::uint64_t sig = a.significand;
  const bool integer = sig & integer_bit;
  if (field == extended_exponent_field) {
    if (!integer) return {Kind::unsupported, sign, false, field, sig};
    return {sig == integer_bit ? Kind::infinity : Kind::nan, sign, false, field, sig};
  }
  if (field != 0) {
    return {integer ? Kind::finite : Kind::unsupported, sign, false, field, sig};
  }
  if (sig == 0) return {Kind::zero, sign, false, 0, 0};
  if (integer) return {Kind::finite, sign, true, 1, sig};  // pseudo-denormal
  const int shift = std::countl_zero(sig);
  return {Kind::finite, sign, true, 1 - shift, sig << shift};
}

bool signalling(const Unpacked& x) { return x.kind == Kind::nan && !(x.sig & quiet_bit); }

Extended quieted(Extended a) {
  a.significand |= quiet_bit;
  return a;
}

// high:low / divisor where high < divisor, so that the quotient fits in 64 bits: one divq on
// x86-64, where the generic 128-bit division would call a library routine.
std::uint64_t divide_wide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor, std::uint64_t& remainder) {
#if defined(__x86_64__)
  std::uint64_t quotient;
  asm("divq %[divisor]" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), [divisor] "rm"(divisor) : "cc");
  return quotient;
#else
  const u128 dividend = (u128{high} << 64) | low;
  remainder = static_cast<std::uint64_t>(dividend % divisor);
  return static_cast<std::uint64_t>(dividend / divisor);
#endif
}

Extended signed_zero(bool sign) { return {0, static_cast<std::uint16_t>(sign ? extended_sign_bit : 0)}; }

Extended infinity(bool sign) {
  return {integer_bit, static_cast<std::uint16_t>((sign ? extended_sign_bit : 0) | extended_exponent_field)};
}

// The result of a two-operand operation when an operand is a NaN or not a supported
// encoding; nothing when both are numbers. Unsupported operands win over NaNs. Of two NaNs a
// quiet one wins over a signalling one, else the larger significand, else the positive one.
std::optional<Extended> nan_result(Extended a, const Unpacked& x, Extended b, const Unpacked& y,
                                   Flags& flags) {
  if (x.kind == Kind::unsupported || y.kind == Kind::unsupported) {
    flags |= flag_invalid;
    return indefinite;
  }
  const bool a_nan = x.kind == Kind::nan, b_nan = y.kind == Kind::nan;
  if (!a_nan && !b_nan) return std::nullopt;
  if (signalling(x) || signalling(y)) flags |= flag_invalid;
  if (!b_nan) return quieted(a);
  if (!a_nan) return quieted(b);
  if (signalling(x) != signalling(y)) return signalling(x) ? b : a;
  if (a.significand != b.significand) return quieted(a.significand > b.significand ? a : b);
  return quieted(x.sign ? b : a);
}

void note_denormals(const Unpacked& x, const Unpacked& y, Flags& flags) {
  if (x.denormal || y.denormal) flags |= flag_denormal;
}

// Shifts right by count, ORing every bit shifted out into bit 0. count is 0 or more.
u128 shift_right_jam(u128 v, int count) {
  if (count == 0) return v;
  if (count >= 128) return v != 0;
  return (v >> count) | ((v << (128 - count)) != 0);
}

int leading_zeros(u128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

// Rounds an exact magnitude to extended; its value is magnitude * 2^(exponent - 16383 - 127).
// magnitude is nonzero.
Extended round_wide(bool sign, std::int32_t exponent, u128 magnitude, Flags& flags) {
  const int shift = leading_zeros(magnitude);
  magnitude <<= shift;
  return pack_extended(round_and_pack(sign, exponent - shift,
                                      static_cast<std::uint64_t>(magnitude >> 64),
                                      static_cast<std::uint64_t>(magnitude), extended_format,
                                      flags));
}

// A finite nonzero operand again, exactly (a pseudo-denormal comes back normalized).
Extended repack(const Unpacked& x, Flags& flags) {
  return pack_extended(round_and_pack(x.sign, x.exponent, x.sig, 0, extended_format, flags));
}

// Both operands finite and nonzero.
Extended add_finite(Unpacked x, Unpacked y, Flags& flags) {
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.sig < y.sig)) std::swap(x, y);
  const u128 larger = u128{x.sig} << 63;
  const u128 smaller = shift_right_jam(u128{y.sig} << 63, x.exponent - y.exponent);
  if (x.sign == y.sign) return round_wide(x.sign, x.exponent + 1, larger + smaller, flags);
  const u128 difference = larger - smaller;
  if (difference == 0) return signed_zero(false);
  return round_wide(x.sign, x.exponent + 1, difference, flags);
}

Extended add_signed(Extended a, Extended b, bool negate_b, Flags& flags) {
  const Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (auto nan = nan_result(a, x, b, y, flags)) return *nan;
  note_denormals(x, y, flags);
  y.sign ^= negate_b;
  if (x.kind == Kind::infinity || y.kind == Kind::infinity) {
    if (x.kind == y.kind && x.sign != y.sign) {
      flags |= flag_invalid;
      return indefinite;
    }
    return infinity(x.kind == Kind::infinity ? x.sign : y.sign);
  }
  if (x.kind == Kind::zero && y.kind == Kind::zero) return signed_zero(x.sign && y.sign);
  if (x.kind == Kind::zero) return repack(y, flags);
  if (y.kind == Kind::zero) return repack(x, flags);
  return add_finite(x, y, flags);
}

}  // namespace

Extended SoftUnit::add(Extended a, Extended b, Flags& flags) { return add_signed(a, b, false, flags); }

Extended SoftUnit::sub(Extended a, Extended b, Flags& flags) { return add_signed(a, b, true, flags); }

Extended SoftUnit::mul(Extended a, Extended b, Flags& flags) {
  const Unpacked x = unpack(a), y = unpack(b);
  if (auto nan = nan_result(a, x, b, y, flags)) return *nan;
  note_denormals(x, y, flags);
  const bool sign = x.sign != y.sign;
  if (x.kind == Kind::infinity || y.kind == Kind::infinity) {
    if (x.kind == Kind::zero || y.kind == Kind::zero) {
      flags |= flag_invalid;
      return indefinite;
    }
    return infinity(sign);
  }
  if (x.kind == Kind::zero || y.kind == Kind::zero) return signed_zero(sign);
  const u128 product = u128{x.sig} * y.sig;
  return round_wide(sign, x.exponent + y.exponent - extended_bias + 1, product, flags);
}

Extended SoftUnit::div(Extended a, Extended b, Flags& flags) {
  const Unpacked x = unpack(a), y = unpack(b);
  if (auto nan = nan_result(a, x, b, y, flags)) return *nan;
  const bool sign = x.sign != y.sign;
  if ((x.kind == Kind::zero && y.kind == Kind::zero) ||
      (x.kind == Kind::infinity && y.kind == Kind::infinity)) {
    flags |= flag_invalid;
    return indefinite;
  }
  if (y.kind == Kind::zero) {
    // A finite dividend raises division by zero and nothing for being a denormal.
    if (x.kind == Kind::finite) flags |= flag_divide_by_zero;
    return infinity(sign);
  }
  note_denormals(x, y, flags);
  if (x.kind == Kind::infinity) return infinity(sign);
  if (x.kind == Kind::zero || y.kind == Kind::infinity) return signed_zero(sign);
  // The quotient gets exactly 64 bits: the dividend is placed one bit higher when its
  // significand is the smaller. A second step yields the 64 bits below, the last one sticky.
  // Both significands have their top bit set, so each step's upper half is below y.sig.
  const bool smaller = x.sig < y.sig;
  std::uint64_t remainder = 0, rest = 0;
  const std::uint64_t quotient =
      smaller ? divide_wide(x.sig, 0, y.sig, remainder) : divide_wide(x.sig >> 1, x.sig << 63, y.sig, remainder);
  const std::uint64_t below = divide_wide(remainder, 0, y.sig, rest) | (rest != 0);
  const std::int32_t exponent = x.exponent - y.exponent + extended_bias - (smaller ? 1 : 0);
  return pack_extended(round_and_pack(sign, exponent, quotient, below, extended_format, flags));
}

int SoftUnit::compare(Extended a, Extended b, Flags& flags) {
  const Unpacked x = unpack(a), y = unpack(b);
  if (x.kind == Kind::unsupported || x.kind == Kind::nan || y.kind == Kind::unsupported ||
      y.kind == Kind::nan) {
    flags |= flag_invalid;
    return 2;
  }
  note_denormals(x, y, flags);
  if (x.kind == Kind::zero && y.kind == Kind::zero) return 0;
  if (x.sign != y.sign) return x.sign ? -1 : 1;
  // Same sign: order the magnitudes, zero lowest and infinity highest.
  auto rank = [](const Unpacked& v) {
    if (v.kind == Kind::zero) return std::numeric_limits<std::int64_t>::min();
    if (v.kind == Kind::infinity) return std::numeric_limits<std::int64_t>::max();
    return std::int64_t{v.exponent};
  };
  int order = 0;
  if (rank(x) != rank(y)) order = rank(x) < rank(y) ? -1 : 1;
  else if (x.sig != y.sig) order = x.sig < y.sig ? -1 : 1;
  return x.sign ? -order : order;
}

namespace {

// A store into a narrower format: its NaN with the top fraction bits, its infinity, its zero
// or its rounded value, as the format's bit image. Denormal operands raise nothing here.
std::uint64_t store(Extended a, const BinaryFormat& format, Flags& flags) {
  const Unpacked x = unpack(a);
  const std::uint64_t sign_bit = x.sign ? format.sign_bit() : 0;
  switch (x.kind) {
    case Kind::unsupported:  // the format's indefinite NaN
      flags |= flag_invalid;
      return format.sign_bit() | format.infinity() | format.quiet_bit();
    case Kind::nan:
      if (signalling(x)) flags |= flag_invalid;
      return sign_bit | format.infinity() | (((x.sig | quiet_bit) >> (64 - format.precision)) & format.fraction_mask());
    case Kind::infinity: return sign_bit | format.infinity();
    case Kind::zero: return sign_bit;
    case Kind::finite: break;
  }
  return pack_store(round_and_pack(x.sign, x.exponent, x.sig, 0, format, flags), format);
}

// The exact widening of a narrower format's bit image.
Extended widen(std::uint64_t image, const BinaryFormat& format) {
  const bool sign = image & format.sign_bit();
  const int fraction_bits = format.fraction_bits();
  const std::int32_t field = format.exponent_field(image);
  const std::uint64_t fraction = image & format.fraction_mask();
  const std::uint16_t sign_field = sign ? extended_sign_bit : 0;
  const int align = 64 - format.precision;  // from the format's fraction to bits 62 and down
  if (field == format.special_field()) {
    if (fraction == 0) return infinity(sign);
    return {integer_bit | quiet_bit | (fraction << align),
            static_cast<std::uint16_t>(sign_field | extended_exponent_field)};
  }
  if (field == 0) {
    if (fraction == 0) return signed_zero(sign);
    const int shift = std::countl_zero(fraction);
    const std::int32_t exponent = 1 - format.bias() - fraction_bits - shift + extended_bias + 63;
    return {fraction << shift, static_cast<std::uint16_t>(sign_field | exponent)};
  }
  return {integer_bit | (fraction << align),
          static_cast<std::uint16_t>(sign_field | (field - format.bias() + extended_bias))};
}

}  // namespace

std::uint64_t SoftUnit::to_double(Extended a, Flags& flags) { return store(a, double_format, flags); }

std::uint32_t SoftUnit::to_single(Extended a, Flags& flags) {
  return static_cast<std::uint32_t>(store(a, single_format, flags));
}

Extended SoftUnit::from_single(std::uint32_t single) { return widen(single, single_format); }

Extended SoftUnit::from_double(std::uint64_t wide) { return widen(wide, double_format); }

Extended SoftUnit::from_integer(std::uint64_t wide) {
  if (wide == 0) return signed_zero(false);
  const int shift = std::countl_zero(wide);
  return {wide << shift, static_cast<std::uint16_t>(extended_bias + 63 - shift)};
}

}  // namespace degcalc::numbers
