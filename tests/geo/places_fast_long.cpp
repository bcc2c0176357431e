// The whole-number way to decimal places against the extended formula's text, in each unit:
// every D.FFFFFF and every DdM'S.sss" (D < 360) at the default places, every D.FFF and
// whole degrees up to 5 * 10^8 at every places, and seeded angles of every shape whose exact value lies next to a rounding tie,
// where a guard that is too narrow lets the extended value round the other way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "geo/angle_value.hpp"
#include "geo/decimal_extended.hpp"
#include "geo/decimal_places.hpp"
#include "geo/geo_options.hpp"
#include "geo/places_fast.hpp"
#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"
#include "parallel_sweep.hpp"

namespace degcalc::geo {
namespace {

using u128 = unsigned __int128;

// An angle with its fraction's digits held beside it.
struct Written {
  Angle angle;
  char digits[24] = {};
};

// Integer parts, and a fraction of `count` digits (value `f`, leading zeros kept) on the
// component `unit` (0 degrees, 1 minutes, 2 seconds).
void set(Written& w, bool negative, std::uint64_t d, std::uint64_t m, std::uint64_t s, int unit, std::uint64_t f,
         int count) {
  w.angle = Angle{};
  w.angle.negative = negative;
  w.angle.degrees.integer = d;
  w.angle.minutes.integer = m;
  w.angle.seconds.integer = s;
  for (int i = count - 1; i >= 0; --i, f /= 10) w.digits[i] = static_cast<char>('0' + f % 10);
  Component* components[3] = {&w.angle.degrees, &w.angle.minutes, &w.angle.seconds};
  components[unit]->fraction = std::string_view(w.digits, static_cast<std::size_t>(count));
}

std::string extended_text(const numbers::Arithmetic& arithmetic, const Angle& angle, int places) {
  char out[longest_decimal_text];
  return std::string(out, write_decimal(angle_value(arithmetic, angle), places, out));
}

// True when the fast way declines or writes the extended formula's text.
bool agrees(const numbers::Arithmetic& arithmetic, const Angle& angle, int places, bool* taken = nullptr) {
  FixedPlaces scaled;
  const bool fast = rounded_places_fast(angle, places, scaled);
  if (taken) *taken = fast;
  if (!fast) return true;
  char out[longest_decimal_text];
  return std::string(out, write_fixed(scaled, angle.negative, places, out)) == extended_text(arithmetic, angle, places);
}

std::string describe(const Angle& a, int places) {
  return (a.negative ? "-" : "") + std::to_string(a.degrees.integer) + "." + std::string(a.degrees.fraction) + "d " +
         std::to_string(a.minutes.integer) + "." + std::string(a.minutes.fraction) + "' " +
         std::to_string(a.seconds.integer) + "." + std::string(a.seconds.fraction) + "\" at " +
         std::to_string(places) + " places";
}

class PlacesFast : public ::testing::TestWithParam<const numbers::Arithmetic*> {
 protected:
  const numbers::Arithmetic& arithmetic() const { return *GetParam(); }

  template <typename Make>
  void sweep_all(std::uint64_t count, Make make) {
    const auto failure = numbers::sweep::first_failure(count, [&](std::uint64_t index) {
      Written w;
      const int places = make(index, w);
      return agrees(arithmetic(), w.angle, places);
    });
    if (failure) {
      Written w;
      const int places = make(*failure, w);
      ADD_FAILURE() << describe(w.angle, places) << ": extended path " << extended_text(arithmetic(), w.angle, places);
    }
  }
};

TEST_P(PlacesFast, AgreesOnEveryDegreeInMillionths) {
  sweep_all(360'000'000, [](std::uint64_t index, Written& w) {
    set(w, index & 1, index / 1'000'000, 0, 0, 0, index % 1'000'000, 6);
    return default_places;
  });
}

TEST_P(PlacesFast, AgreesOnEveryAngleInThousandthsOfASecond) {
  sweep_all(360ull * 60 * 60'000, [](std::uint64_t index, Written& w) {
    const std::uint64_t thousandths = index % 60'000, minutes = index / 60'000;
    set(w, false, minutes / 60, minutes % 60, thousandths / 1000, 2, thousandths % 1000, 3);
    return default_places;
  });
}

TEST_P(PlacesFast, AgreesOnEveryDegreeInThousandthsAtEveryPlaces) {
  constexpr std::uint64_t per_places = 360'000;
  sweep_all(per_places * (most_places + 1), [](std::uint64_t index, Written& w) {
    const std::uint64_t value = index % per_places;
    set(w, value & 1, value / 1000, 0, 0, 0, value % 1000, 3);
    return static_cast<int>(index / per_places);
  });
}

TEST_P(PlacesFast, AgreesOnEveryWholeDegreeAtEveryPlaces) {
  constexpr std::uint64_t per_places = 1'000'000;
  sweep_all(per_places * (most_places + 1), [](std::uint64_t index, Written& w) {
    const std::uint64_t value = index % per_places;
    set(w, value & 1, value / 2 * 999, 0, 0, 0, 0, 0);  // up to about 5 * 10^8
    return static_cast<int>(index / per_places);
  });
}

// Angles whose exact value times 10^places lies within a few steps of the fraction's last
// digit from n + 1/2: of every component, digit count and places, with integer parts small
// and large. Both the takes and the declines must be many, or the guard was never tried.
TEST_P(PlacesFast, AgreesNextToEveryKindOfTie) {
  std::mt19937_64 random(20261225);
  const std::uint64_t seconds_per_unit[3] = {3600, 60, 1};
  std::uint64_t taken = 0, declined = 0;
  for (int sample = 0; sample < 400'000; ++sample) {
    const int unit = static_cast<int>(random() % 3);
    const int places = static_cast<int>(random() % (most_places + 1));
    const int count = 1 + static_cast<int>(random() % places_fast_digits);
    const std::uint64_t d = random() % 4 == 0 ? random() % integer_part_limit : random() % 360;
    const std::uint64_t m = unit >= 1 ? random() % 60 : 0, s = unit == 2 ? random() % 60 : 0;
    u128 ten_k = 1, ten_p = 1;
    for (int i = 0; i < count; ++i) ten_k *= 10;
    for (int i = 0; i < places; ++i) ten_p *= 10;
    const u128 whole = d * 3600 + m * 60 + s;
    // n = floor(X) at a random fraction, then the fraction f0 at which X = n + 1/2:
    // f0 * unit = (2n + 1) * 1800 * 10^k / 10^p - whole * 10^k. Products past 128 bits skip.
    const u128 f_random = random() % static_cast<std::uint64_t>(ten_k);
    u128 scaled_whole, base, numerator;
    if (__builtin_mul_overflow(whole, ten_k, &scaled_whole) || __builtin_mul_overflow(scaled_whole, ten_p, &base))
      continue;
    const u128 n = (base + f_random * seconds_per_unit[unit] * ten_p) / (3600 * ten_k);
    if (n >> 64 || __builtin_mul_overflow(2 * n + 1, 1800 * ten_k, &numerator) || numerator < base) continue;
    const u128 f0 = (numerator - base) / (ten_p * seconds_per_unit[unit]);
    for (int step = -40; step <= 40; ++step) {
      const u128 f = f0 + static_cast<u128>(static_cast<__int128>(step));
      if (static_cast<__int128>(f0) + step < 0 || f >= ten_k) continue;
      Written w;
      set(w, random() & 1, d, m, s, unit, static_cast<std::uint64_t>(f), count);
      bool took = false;
      if (!agrees(arithmetic(), w.angle, places, &took)) {
        ADD_FAILURE() << describe(w.angle, places) << ": extended path "
                      << extended_text(arithmetic(), w.angle, places);
        return;
      }
      ++(took ? taken : declined);
    }
  }
  EXPECT_GT(taken, 1'000'000u);
  EXPECT_GT(declined, 100'000u);
}

// Just outside the domain the fast way must decline, or the sweeps above would not cover it.
TEST(PlacesFastDomain, DeclinesOutsideItsBounds) {
  Written w;
  FixedPlaces scaled;
  set(w, false, 1, 0, 0, 0, 1234567890123456, 16);
  EXPECT_FALSE(rounded_places_fast(w.angle, 6, scaled)) << "sixteen fraction digits";
  set(w, false, 1, 0, 0, 0, 5, 1);
  w.angle.minutes.fraction = "5";
  EXPECT_FALSE(rounded_places_fast(w.angle, 6, scaled)) << "two fractions";
  set(w, false, 1000, 0, 0, 0, 0, 0);
  EXPECT_TRUE(rounded_places_fast(w.angle, most_places, scaled));
  // From 2^60 units of the last place on, the extended value may be a unit off anywhere.
  set(w, false, 1153, 0, 0, 0, 5, 1);
  EXPECT_FALSE(rounded_places_fast(w.angle, most_places, scaled)) << "a result past 2^60";
  set(w, false, 18447, 0, 0, 0, 5, 1);
  EXPECT_FALSE(rounded_places_fast(w.angle, most_places, scaled)) << "a result of 2^64 or more";
  set(w, false, 18447, 0, 0, 0, 0, 0);
  EXPECT_TRUE(rounded_places_fast(w.angle, most_places, scaled)) << "whole degrees are exact at any size";
  set(w, false, 0, 0, 0, 0, 5, 1);
  EXPECT_FALSE(rounded_places_fast(w.angle, 0, scaled)) << "an exact tie";
}

std::vector<const numbers::Arithmetic*> arithmetics() {
  std::vector<const numbers::Arithmetic*> list = {&numbers::software_arithmetic()};
  if (numbers::hardware_unit_present()) list.insert(list.begin(), &numbers::hardware_arithmetic());
  return list;
}

INSTANTIATE_TEST_SUITE_P(Units, PlacesFast, ::testing::ValuesIn(arithmetics()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace degcalc::geo
