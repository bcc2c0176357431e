// An independent reference for the extended units: MPFR at each format's precision, with the
// format's exponent range and MPFR's own subnormal emulation, giving bit images and flags.
#pragma once
#include <mpfr.h>

#include <bit>
#include <cstdint>

#include "numbers/extended.hpp"

namespace degcalc::numbers::oracle {

// A target format in MPFR's terms: value = 0.1xxx * 2^e with emin <= e <= emax, where emin
// is the exponent of the smallest denormal and normal_emin that of the smallest normal.
struct Target {
  mpfr_prec_t precision;
  mpfr_exp_t emin;
  mpfr_exp_t normal_emin;
  mpfr_exp_t emax;
};
inline constexpr Target extended{64, -16444, -16381, 16384};
inline constexpr Target binary64{53, -1073, -1021, 1024};
inline constexpr Target binary32{24, -148, -125, 128};

class Number {
 public:
  explicit Number(mpfr_prec_t precision = 64) { mpfr_init2(v_, precision); }
  ~Number() { mpfr_clear(v_); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }

 private:
  mpfr_t v_;
};

// An extended number (finite or infinite; not a NaN or an unsupported encoding) exactly.
inline void set(Number& out, Extended x) {
  const bool sign = x.sign_exponent & 0x8000;
  const long field = x.sign_exponent & 0x7FFF;
  if (field == 0x7FFF) {
    mpfr_set_inf(out.get(), sign ? -1 : 1);
  } else if (x.significand == 0) {
    mpfr_set_zero(out.get(), sign ? -1 : 1);
  } else {
    mpfr_set_uj_2exp(out.get(), x.significand, (field == 0 ? 1 : field) - 16383 - 63, MPFR_RNDN);
    if (sign) mpfr_neg(out.get(), out.get(), MPFR_RNDN);
  }
}

// The rounded result of an operation, and the flags of the x87 that MPFR can tell apart
// (everything but the denormal-operand flag).
struct Result {
  Number value;
  Flags flags = 0;
  explicit Result(mpfr_prec_t precision) : value(precision) {}
};

// Runs op(result, rounding) twice: once with an unbounded exponent to tell tininess (after
// rounding), once in the target's range with gradual underflow for the value itself.
template <typename Op>
void evaluate(Result& out, const Target& target, Op op) {
  Number unbounded(target.precision);
  mpfr_clear_flags();
  op(unbounded.get(), MPFR_RNDN);
  const bool is_nan = mpfr_nan_p(unbounded.get());
  const bool divide_by_zero = mpfr_divby0_p();
  const bool tiny = mpfr_regular_p(unbounded.get()) && mpfr_get_exp(unbounded.get()) < target.normal_emin;

  const mpfr_exp_t saved_emin = mpfr_get_emin(), saved_emax = mpfr_get_emax();
  mpfr_set_emin(target.emin);
  mpfr_set_emax(target.emax);
  mpfr_clear_flags();
  int ternary = op(out.value.get(), MPFR_RNDN);
  ternary = mpfr_check_range(out.value.get(), ternary, MPFR_RNDN);
  ternary = mpfr_subnormalize(out.value.get(), ternary, MPFR_RNDN);
  const bool overflow = mpfr_overflow_p();
  mpfr_set_emin(saved_emin);
  mpfr_set_emax(saved_emax);

  out.flags = 0;
  if (is_nan) out.flags |= flag_invalid;
  if (divide_by_zero) out.flags |= flag_divide_by_zero;
  if (overflow) out.flags |= flag_overflow | flag_inexact;
  if (ternary != 0) out.flags |= flag_inexact;
  if (tiny && ternary != 0) out.flags |= flag_underflow;
}

// The extended image of a rounded result; a NaN becomes the x87's indefinite NaN.
inline Extended image(const Number& n) {
  mpfr_srcptr v = n.get();
  const std::uint16_t sign = mpfr_signbit(v) ? 0x8000 : 0;
  if (mpfr_nan_p(v)) return {0xC000000000000000, 0xFFFF};
  if (mpfr_inf_p(v)) return {0x8000000000000000, static_cast<std::uint16_t>(sign | 0x7FFF)};
  if (mpfr_zero_p(v)) return {0, sign};
  mpz_t z;
  mpz_init(z);
  const mpfr_exp_t e = mpfr_get_z_2exp(z, v);  // v = z * 2^e
  mpz_abs(z, z);
  std::uint64_t m = 0;
  mpz_export(&m, nullptr, -1, sizeof m, 0, 0, z);
  mpz_clear(z);
  const int shift = std::countl_zero(m);
  std::int64_t field = e - shift + 16383 + 63;
  m <<= shift;
  if (field < 1) {  // a denormal: exact here, the oracle has already rounded it
    m >>= 1 - field;
    field = 0;
  }
  return {m, static_cast<std::uint16_t>(sign | field)};
}

}  // namespace degcalc::numbers::oracle
