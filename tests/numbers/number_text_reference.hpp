// Number texts built apart from the conversion, to hold it against: the digit rules on decimal
// strings (seven digits rounded half-up on the eighth, the layout), and the exact decimal value
// of a Single in integer arithmetic only. Shares nothing with the code under test.
#pragma once
#include <bit>
#include <cstdint>
#include <string>

namespace degcalc::numbers::reference {

// Drops trailing zeros of a digit string whose value is digits * 10^exponent.
inline void strip_zeros(std::string& digits, long& exponent) {
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
}

// At most seven digits: the eighth rounds half-up, a carry out of the first digit leaves "1".
inline void round_to_seven(std::string& digits, long& exponent) {
  strip_zeros(digits, exponent);
  if (digits.size() <= 7) return;
  const bool up = digits[7] >= '5';
  exponent += static_cast<long>(digits.size()) - 7;
  digits.resize(7);
  for (std::size_t i = 7; up && i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      break;
    }
    digits[i] = '0';
    if (i == 0) {
      digits = "1" + digits;
      digits.pop_back();
      ++exponent;
    }
  }
  strip_zeros(digits, exponent);
}

// The sign position and the body for final digits (at most seven) times 10^exponent.
inline std::string layout(bool negative, const std::string& digits, long exponent) {
  const long n = static_cast<long>(digits.size());
  std::string text = negative ? "-" : " ";
  if (exponent > 7 || exponent < -7 || exponent + n > 7) {
    text += digits.substr(0, 1);
    if (n > 1) text += "." + digits.substr(1);
    const long shown = exponent + n - 1;
    const long magnitude = shown < 0 ? -shown : shown;
    text += shown < 0 ? "E-" : "E+";
    text += std::to_string(magnitude / 10) + std::to_string(magnitude % 10);
  } else if (exponent + n <= 0) {
    text += "." + std::string(static_cast<std::size_t>(-(exponent + n)), '0') + digits;
  } else if (exponent >= 0) {
    text += digits + std::string(static_cast<std::size_t>(exponent), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(exponent + n)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + n));
  }
  return text;
}

// A small unsigned integer of four 64-bit limbs, least significant first: enough for a
// significand times 10^60.
struct Wide {
  std::uint64_t limb[4] = {};

  void multiply(std::uint64_t factor) {
    unsigned __int128 carry = 0;
    for (std::uint64_t& l : limb) {
      carry += static_cast<unsigned __int128>(l) * factor;
      l = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
  }
  // The low 64 bits of this number shifted right by count (0 to 255) bits.
  std::uint64_t shifted_right(int count) const {
    const int whole = count / 64, part = count % 64;
    const std::uint64_t low = limb[whole];
    const std::uint64_t high = whole + 1 < 4 ? limb[whole + 1] : 0;
    return part == 0 ? low : (low >> part) | (high << (64 - part));
  }
};

inline constexpr std::uint64_t ten_to_19 = 10'000'000'000'000'000'000ull;

// The first eight significant decimal digits of a finite, non-zero Single magnitude, truncated,
// and the exponent that puts them in place: the magnitude lies in [first8, first8 + 1) * 10^e.
// The magnitude is m * 2^b exactly. For b >= 0 that is an integer below 2^128. For b < 0 it is
// multiplied by 10^k, with k large enough for at least eight digits before the point, and the
// integer part of m * 10^k / 2^-b taken.
struct FirstEight {
  std::uint64_t digits;
  long exponent;
};

// 10^0 .. 10^38, every power of ten below 2^128.
struct PowersOfTen {
  unsigned __int128 power[39];
  constexpr PowersOfTen() : power{} {
    power[0] = 1;
    for (int i = 1; i < 39; ++i) power[i] = power[i - 1] * 10;
  }
};
inline constexpr PowersOfTen powers_of_ten;

inline int decimal_length(unsigned __int128 n) {
  int length = 1;
  while (length < 39 && n >= powers_of_ten.power[length]) ++length;
  return length;
}

inline unsigned __int128 power_of_ten(int n) { return powers_of_ten.power[n]; }

inline FirstEight first_eight_digits(std::uint32_t magnitude_bits) {
  const std::uint32_t field = magnitude_bits >> 23;
  const std::uint64_t m = field == 0 ? magnitude_bits : (magnitude_bits & 0x7FFFFF) | 0x800000;
  const int b = (field == 0 ? 1 : static_cast<int>(field)) - 127 - 23;
  unsigned __int128 integer;
  long exponent = 0;
  if (b >= 0) {
    integer = static_cast<unsigned __int128>(m) << b;
  } else {
    // 10^k / 2^-b lies between 10^8 and 10^9, so the integer part has 9 to 17 digits.
    const int k = 9 + (-b * 30103) / 100000;
    Wide scaled;
    scaled.limb[0] = m;
    for (int left = k; left > 0; left -= 19) {
      scaled.multiply(left >= 19 ? ten_to_19 : static_cast<std::uint64_t>(power_of_ten(left)));
    }
    integer = scaled.shifted_right(-b);
    exponent = -k;
  }
  const int length = decimal_length(integer);
  if (length >= 8) {
    return {static_cast<std::uint64_t>(integer / power_of_ten(length - 8)), exponent + length - 8};
  }
  return {static_cast<std::uint64_t>(integer * power_of_ten(8 - length)), exponent - (8 - length)};
}

// The number text of a finite Single from its exact value rounded half-up to seven digits.
inline std::string exact_number_text(std::uint32_t bits) {
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  if (magnitude == 0) return " 0";
  const FirstEight first = first_eight_digits(magnitude);
  std::string digits = std::to_string(first.digits);
  long exponent = first.exponent;
  round_to_seven(digits, exponent);
  return layout((bits >> 31) != 0, digits, exponent);
}

}  // namespace degcalc::numbers::reference
