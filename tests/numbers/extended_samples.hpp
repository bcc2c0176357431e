// Seeded operands for the extended units' tests: every class of encoding, weighted towards the
// places where rounding goes wrong (ties, carries, cancellation, both ends of the range).
#pragma once
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "numbers/extended.hpp"

namespace degcalc::numbers::samples {

// splitmix64: small, fast, and the same sequence on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  bool one_in(std::uint64_t n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

inline std::string hex(Extended x) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
  return text;
}

constexpr std::uint64_t top_bit = 0x8000000000000000;

// Significand bit patterns: random, sparse (ties and exact results), runs of ones (carries).
inline std::uint64_t pattern(Random& r) {
  switch (r.below(6)) {
    case 0: return r.next();
    case 1: return std::uint64_t{1} << r.below(64);
    case 2: return (std::uint64_t{1} << r.below(64)) | (std::uint64_t{1} << r.below(64));
    case 3: return ~std::uint64_t{0} << r.below(64);
    case 4: return ~std::uint64_t{0} >> r.below(64);
    default: return r.next() & (~std::uint64_t{0} << r.below(64));
  }
}

inline std::uint16_t with_sign(Random& r, std::uint32_t field) {
  return static_cast<std::uint16_t>((r.one_in(2) ? 0x8000 : 0) | field);
}

// Finite numbers only (normals, denormals, zeros), exponents from the whole range but mostly
// near 1, near both ends and near the extended range's limits.
inline Extended finite(Random& r) {
  const std::uint64_t sig = top_bit | pattern(r);
  switch (r.below(8)) {
    case 0: return {sig, with_sign(r, 1 + static_cast<std::uint32_t>(r.below(0x7FFE)))};
    case 1:
    case 2: return {sig, with_sign(r, 0x3FFF - 70 + static_cast<std::uint32_t>(r.below(140)))};
    case 3: return {sig, with_sign(r, 0x7FFE - static_cast<std::uint32_t>(r.below(80)))};
    case 4: return {sig, with_sign(r, 1 + static_cast<std::uint32_t>(r.below(80)))};
    case 5: return {pattern(r) >> (1 + r.below(63)), with_sign(r, 0)};  // denormal (or zero)
    case 6: return {0, with_sign(r, 0)};
    default: return {sig, with_sign(r, 0x3FFF - 20000 / 2 + static_cast<std::uint32_t>(r.below(20000)))};
  }
}

// Any encoding: finite numbers, infinities, NaNs, and rarely the encodings that the x87
// refuses (unnormals, pseudo-infinities, pseudo-NaNs) or treats as denormals.
inline Extended any(Random& r) {
  switch (r.below(24)) {
    case 0: return {top_bit, with_sign(r, 0x7FFF)};                          // infinity
    case 1: return {top_bit | 0x4000000000000000 | pattern(r), with_sign(r, 0x7FFF)};  // quiet
    case 2: {                                                                 // signalling
      const std::uint64_t payload = pattern(r) & 0x3FFFFFFFFFFFFFFF;
      return {top_bit | (payload ? payload : 1), with_sign(r, 0x7FFF)};
    }
    case 3:
      if (r.one_in(4)) return {pattern(r) & ~top_bit, with_sign(r, 0x7FFF)};  // pseudo-NaN, -inf
      if (r.one_in(3)) return {top_bit | pattern(r), with_sign(r, 0)};         // pseudo-denormal
      return {pattern(r) & ~top_bit, with_sign(r, 1 + static_cast<std::uint32_t>(r.below(0x7FFE)))};
    default: return finite(r);
  }
}

// A second operand that often relates to the first: the same magnitude, a neighbour, the
// same exponent, or an exponent 62 to 66 lower (the rounding position of a sum).
inline Extended partner(Random& r, Extended a, Extended (*fresh)(Random&)) {
  const std::uint16_t field = a.sign_exponent & 0x7FFF;
  switch (r.below(8)) {
    case 0: return {a.significand, with_sign(r, field)};
    case 1: {
      const std::uint64_t neighbour = a.significand + (r.one_in(2) ? 1 : ~std::uint64_t{0});
      return {field == 0 ? neighbour : neighbour | top_bit, with_sign(r, field)};
    }
    case 2: {
      const Extended b = fresh(r);
      if ((b.sign_exponent & 0x7FFF) == 0 || (b.sign_exponent & 0x7FFF) == 0x7FFF || field == 0x7FFF) return b;
      return {b.significand, static_cast<std::uint16_t>((b.sign_exponent & 0x8000) | field)};
    }
    case 3: {
      if (field < 70 || field == 0x7FFF) return fresh(r);
      return {top_bit | pattern(r), with_sign(r, field - 62 - static_cast<std::uint32_t>(r.below(5)))};
    }
    default: return fresh(r);
  }
}

}  // namespace degcalc::numbers::samples
