// Exact references for the coordinate tests: rationals (GMP) for values written in decimal,
// and their rounding to a number of decimal places, ties to even.
#pragma once
#include <gmp.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numbers/extended.hpp"

namespace degcalc::geo::reference {

class Rational {
 public:
  Rational() { mpq_init(q_); }
  ~Rational() { mpq_clear(q_); }
  Rational(const Rational&) = delete;
  Rational& operator=(const Rational&) = delete;
  mpq_ptr get() { return q_; }
  mpq_srcptr get() const { return q_; }

 private:
  mpq_t q_;
};

// A decimal "123.456" (digits, an optional point, digits) exactly.
inline void set_decimal(Rational& out, std::string_view text) {
  std::string digits;
  std::size_t decimals = 0;
  bool point = false;
  for (const char c : text) {
    if (c == '.') point = true;
    else {
      digits += c;
      decimals += point;
    }
  }
  if (digits.empty()) digits = "0";
  mpz_set_str(mpq_numref(out.get()), digits.c_str(), 10);
  mpz_ui_pow_ui(mpq_denref(out.get()), 10, decimals);
  mpq_canonicalize(out.get());
}

// An extended value exactly.
inline void set_extended(Rational& out, numbers::Extended x) {
  mpz_set_ui(mpq_numref(out.get()), static_cast<unsigned long>(x.significand));
  mpz_set_ui(mpq_denref(out.get()), 1);
  const long exponent = static_cast<long>(x.sign_exponent & 0x7FFF) - 16383 - 63;
  if (exponent >= 0) mpz_mul_2exp(mpq_numref(out.get()), mpq_numref(out.get()), static_cast<unsigned long>(exponent));
  else mpz_mul_2exp(mpq_denref(out.get()), mpq_denref(out.get()), static_cast<unsigned long>(-exponent));
  mpq_canonicalize(out.get());
  if (x.sign_exponent & 0x8000) mpq_neg(out.get(), out.get());
}

// degrees + minutes/60 + seconds/3600, negated when asked.
inline void set_angle(Rational& out, bool negative, std::string_view d, std::string_view m, std::string_view s) {
  Rational part, divisor;
  set_decimal(out, d);
  set_decimal(part, m);
  mpq_set_ui(divisor.get(), 60, 1);
  mpq_div(part.get(), part.get(), divisor.get());
  mpq_add(out.get(), out.get(), part.get());
  set_decimal(part, s);
  mpq_set_ui(divisor.get(), 3600, 1);
  mpq_div(part.get(), part.get(), divisor.get());
  mpq_add(out.get(), out.get(), part.get());
  if (negative) mpq_neg(out.get(), out.get());
}

// The value rounded to `places` decimals, ties to even, as text; no minus sign on a zero.
// `tie_distance`, when given, receives |value * 10^places - (nearest half)| in units of the
// last place, so that a caller can tell values too near a tie to decide.
inline std::string rounded_text(const Rational& value, int places, double* tie_distance = nullptr) {
  Rational scaled, power;
  mpz_ui_pow_ui(mpq_numref(power.get()), 10, static_cast<unsigned long>(places));
  mpq_mul(scaled.get(), value.get(), power.get());
  const bool negative = mpq_sgn(scaled.get()) < 0;
  mpq_abs(scaled.get(), scaled.get());
  mpz_t floor_part, twice_rest;
  mpz_inits(floor_part, twice_rest, nullptr);
  mpz_fdiv_q(floor_part, mpq_numref(scaled.get()), mpq_denref(scaled.get()));
  // 2 * (scaled - floor) compared with 1, in integers: 2 * (num - floor * den) vs den.
  mpz_mul(twice_rest, floor_part, mpq_denref(scaled.get()));
  mpz_sub(twice_rest, mpq_numref(scaled.get()), twice_rest);
  mpz_mul_2exp(twice_rest, twice_rest, 1);
  const int against_half = mpz_cmp(twice_rest, mpq_denref(scaled.get()));
  if (tie_distance) {
    Rational distance;
    mpz_sub(mpq_numref(distance.get()), twice_rest, mpq_denref(scaled.get()));
    mpz_mul_2exp(mpq_denref(distance.get()), mpq_denref(scaled.get()), 1);
    mpq_canonicalize(distance.get());
    *tie_distance = std::abs(mpq_get_d(distance.get()));
  }
  if (against_half > 0 || (against_half == 0 && mpz_odd_p(floor_part))) mpz_add_ui(floor_part, floor_part, 1);
  char* raw = mpz_get_str(nullptr, 10, floor_part);
  std::string digits = raw;
  std::free(raw);
  const bool zero = mpz_sgn(floor_part) == 0;
  mpz_clears(floor_part, twice_rest, nullptr);
  if (digits.size() <= static_cast<std::size_t>(places)) digits.insert(0, places + 1 - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - places, ".");
  return (negative && !zero ? "-" : "") + digits;
}

}  // namespace degcalc::geo::reference
