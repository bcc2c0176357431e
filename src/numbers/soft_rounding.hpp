// The one rounding of the software unit, which every one of its results ends in: its
// operations, its stores, and the lean products and stores of the number conversions.
#pragma once
#include <cstdint>

#include "numbers/extended.hpp"
#include "numbers/format.hpp"

namespace degcalc::numbers::detail {

using u128 = unsigned __int128;

// A value rounded into a format: the biased exponent and the integer significand of
// `precision` bits, its leading bit explicit (clear in a denormal or zero).
struct Rounded {
  bool sign;
  std::int32_t biased;
  std::uint64_t sig;
};

// Drops the low `count` bits of whole and rounds to nearest even. count is 64 or more.
[[gnu::always_inline]] inline u128 round_off(u128 whole, int count, bool& inexact) {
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
[[gnu::always_inline]] inline Rounded round_and_pack(bool sign, std::int32_t exponent, std::uint64_t sig, std::uint64_t extra,
                              const BinaryFormat& format, Flags& flags) {
  const std::int32_t biased = exponent - extended_bias + format.bias();
  const int dropped = 64 - format.precision;
  const std::uint64_t leading = std::uint64_t{1} << (format.precision - 1);
  if (biased >= 1) {
    // The normal range, in 64-bit steps: the low `dropped` bits of sig go, and all of extra.
    const bool extra_below = dropped != 0 && extra != 0;
    const std::uint64_t kept = dropped == 0 ? sig : sig >> dropped;
    const std::uint64_t rest = dropped == 0 ? extra : sig & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = dropped == 0 ? std::uint64_t{1} << 63 : std::uint64_t{1} << (dropped - 1);
    const bool up = rest > half || (rest == half && (extra_below || (kept & 1)));
    // A carry out of the significand: past 2^64 it wraps to 0, below that it reaches 2^precision.
    const std::uint64_t next_binade = dropped == 0 ? 0 : std::uint64_t{1} << format.precision;
    std::uint64_t rounded = kept + (up ? 1 : 0);
    std::int32_t biased_out = biased;
    if (up && rounded == next_binade) {
      rounded = leading;
      ++biased_out;
    }
    if (biased_out > format.max_biased()) {
      flags |= flag_overflow | flag_inexact;
      return {sign, format.special_field(), leading};
    }
    if (rest != 0 || extra_below) flags |= flag_inexact;
    return {sign, biased_out, rounded};
  }
  const u128 whole = (u128{sig} << 64) | extra;
  const u128 next_binade = u128{1} << format.precision;
  bool inexact = false;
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

inline Extended pack_extended(const Rounded& r) {
  return {r.sig, static_cast<std::uint16_t>((r.sign ? extended_sign_bit : 0) | r.biased)};
}

// The bit image of a rounded value in one of the two store formats.
[[gnu::always_inline]] inline std::uint64_t pack_store(const Rounded& r, const BinaryFormat& format) {
  return (r.sign ? format.sign_bit() : 0) | (static_cast<std::uint64_t>(r.biased) << format.fraction_bits()) |
         (r.sig & format.fraction_mask());
}

}  // namespace degcalc::numbers::detail
