// The software extended unit: unpack, operate on integer significands, one round-and-pack.
#include "numbers/soft_unit.hpp"

#include <bit>
#include <optional>
#include <utility>

#include "numbers/unit.hpp"

namespace degcalc::numbers {

static_assert(ExtendedUnit<SoftUnit>);

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t integer_bit = 0x8000000000000000;
constexpr std::uint64_t quiet_bit = 0x4000000000000000;
constexpr std::int32_t extended_bias = 16383;
constexpr std::uint16_t extended_exponent_all_ones = 0x7FFF;
constexpr Extended indefinite{0xC000000000000000, 0xFFFF};

// A binary format that a value is rounded into: the extended format itself, or one of the
// two store formats.
struct Format {
  int precision;      // significand bits, the leading one included
  int exponent_bits;
  constexpr std::int32_t bias() const { return (std::int32_t{1} << (exponent_bits - 1)) - 1; }
  constexpr std::int32_t max_biased() const { return (std::int32_t{1} << exponent_bits) - 2; }
  constexpr int fraction_bits() const { return precision - 1; }
  constexpr int sign_position() const { return exponent_bits + fraction_bits(); }
};
constexpr Format extended_format{64, 15};
constexpr Format double_format{53, 11};
constexpr Format single_format{24, 8};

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
  const bool sign = a.sign_exponent >> 15;
  const std::int32_t field = a.sign_exponent & 0x7FFF;
  const std::uint64_t sig = a.significand;
  const bool integer = sig & integer_bit;
  if (field == extended_exponent_all_ones) {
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

Extended signed_zero(bool sign) { return {0, static_cast<std::uint16_t>(sign ? 0x8000 : 0)}; }

Extended infinity(bool sign) {
  return {integer_bit, static_cast<std::uint16_t>((sign ? 0x8000 : 0) | 0x7FFF)};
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

// A value rounded into a format: the biased exponent and the integer significand of
// `precision` bits, its leading bit explicit (clear in a denormal or zero).
struct Rounded {
  bool sign;
  std::int32_t biased;
  std::uint64_t sig;
};

// Drops the low `count` bits of whole and rounds to nearest even. count is 64 or more.
u128 round_off(u128 whole, int count, bool& inexact) {
  if (count > 128) {
    inexact = whole != 0;
    return 0;
  }
  const u128 kept = count == 128 ? 0 : whole >> count;
  const u128 rest = count == 128 ? whole : whole & ((u128{1} << count) - 1);
  const u128 half = u128{1} << (count - 1);
  inexact = rest != 0;
  const bool up = rest > half || (rest == half && (kept & 1));
  return kept + up;
}

// The one rounding that every result goes through. sig has bit 63 set; the exact value is
// (sig + extra / 2^64) * 2^(exponent - 16383 - 63). Rounds to nearest even into the format,
// with gradual underflow below its normal range and an infinity above it, and raises
// inexact, underflow (a tiny inexact result, tiny meaning below the normal range after
// rounding to the format's precision with an unbounded exponent) and overflow.
Rounded round_and_pack(bool sign, std::int32_t exponent, std::uint64_t sig, std::uint64_t extra,
                       const Format& format, Flags& flags) {
  const std::int32_t biased = exponent - extended_bias + format.bias();
  const int dropped = 64 - format.precision;
  const u128 whole = (u128{sig} << 64) | extra;
  const std::uint64_t leading = std::uint64_t{1} << (format.precision - 1);
  const u128 next_binade = u128{1} << format.precision;
  bool inexact = false;
  if (biased >= 1) {
    u128 kept = round_off(whole, 64 + dropped, inexact);
    std::int32_t biased_out = biased;
    if (kept == next_binade) {
      kept = leading;
      ++biased_out;
    }
    if (biased_out > format.max_biased()) {
      flags |= flag_overflow | flag_inexact;
      return {sign, format.max_biased() + 1, leading};
    }
    if (inexact) flags |= flag_inexact;
    return {sign, biased_out, static_cast<std::uint64_t>(kept)};
  }
  // Below the normal range: keep fewer bits, by the distance to the smallest normal exponent.
  // A result that rounds up to the smallest normal gets its leading bit and exponent 1.
  const std::int64_t count = std::int64_t{64} + dropped + (1 - std::int64_t{biased});
  const auto kept = static_cast<std::uint64_t>(
      round_off(whole, count > 129 ? 129 : static_cast<int>(count), inexact));
  if (inexact) {
    flags |= flag_inexact;
    bool unused = false;
    const bool reaches_normal = biased == 0 && round_off(whole, 64 + dropped, unused) == next_binade;
    if (!reaches_normal) flags |= flag_underflow;
  }
  return {sign, (kept & leading) ? 1 : 0, kept};
}

Extended pack_extended(const Rounded& r) {
  return {r.sig, static_cast<std::uint16_t>((r.sign ? 0x8000 : 0) | r.biased)};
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
  const bool smaller = x.sig < y.sig;
  const u128 dividend = u128{x.sig} << (smaller ? 64 : 63);
  const std::uint64_t quotient = static_cast<std::uint64_t>(dividend / y.sig);
  const u128 remainder = (dividend % y.sig) << 64;
  const std::uint64_t below = static_cast<std::uint64_t>(remainder / y.sig) | ((remainder % y.sig) != 0);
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
    if (v.kind == Kind::zero) return std::int64_t{-100000};
    if (v.kind == Kind::infinity) return std::int64_t{100000};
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
std::uint64_t store(Extended a, const Format& format, Flags& flags) {
  const Unpacked x = unpack(a);
  const int fraction_bits = format.fraction_bits();
  const std::uint64_t sign_bit = std::uint64_t{x.sign} << format.sign_position();
  const std::uint64_t all_ones = static_cast<std::uint64_t>(format.max_biased() + 1) << fraction_bits;
  const std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
  const std::uint64_t top_fraction_bit = std::uint64_t{1} << (fraction_bits - 1);
  switch (x.kind) {
    case Kind::unsupported:  // the format's indefinite NaN
      flags |= flag_invalid;
      return (std::uint64_t{1} << format.sign_position()) | all_ones | top_fraction_bit;
    case Kind::nan:
      if (signalling(x)) flags |= flag_invalid;
      return sign_bit | all_ones | (((x.sig | quiet_bit) >> (64 - format.precision)) & fraction_mask);
    case Kind::infinity: return sign_bit | all_ones;
    case Kind::zero: return sign_bit;
    case Kind::finite: break;
  }
  const Rounded r = round_and_pack(x.sign, x.exponent, x.sig, 0, format, flags);
  return sign_bit | (static_cast<std::uint64_t>(r.biased) << fraction_bits) | (r.sig & fraction_mask);
}

// The exact widening of a narrower format's bit image.
Extended widen(std::uint64_t image, const Format& format) {
  const bool sign = (image >> format.sign_position()) & 1;
  const int fraction_bits = format.fraction_bits();
  const auto field = static_cast<std::int32_t>((image >> fraction_bits) &
                                               ((std::uint64_t{1} << format.exponent_bits) - 1));
  const std::uint64_t fraction = image & ((std::uint64_t{1} << fraction_bits) - 1);
  const std::uint16_t sign_field = sign ? 0x8000 : 0;
  const int align = 64 - format.precision;  // from the format's fraction to bits 62 and down
  if (field == format.max_biased() + 1) {
    if (fraction == 0) return infinity(sign);
    return {integer_bit | quiet_bit | (fraction << align),
            static_cast<std::uint16_t>(sign_field | extended_exponent_all_ones)};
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
