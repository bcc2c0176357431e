// A decimal number as written (integer digits, a point, fraction digits) to the nearest value
// of the extended format, ties to even: one rounding, straight from the digits.
#pragma once
#include <cstdint>
#include <string_view>

#include "numbers/extended.hpp"

namespace degcalc::geo {

// The most fraction digits that a component may have; more are refused by the reader. With
// integer parts below 10^9 every number fits the converter's fixed-size integers.
inline constexpr std::size_t most_fraction_digits = 40;
inline constexpr std::uint64_t integer_part_limit = 1000000000;

// `integer` is below integer_part_limit; `fraction` holds at most most_fraction_digits
// decimal digits.
numbers::Extended decimal_to_extended(std::uint64_t integer, std::string_view fraction);

// A whole number, which the format holds exactly: its bits moved up to the top, with no
// rounding and none of the division that the general way makes even by one.
numbers::Extended whole_to_extended(std::uint64_t integer);

// The general way for a numerator and a power of ten of up to 64 bits: one 128-bit division and
// its rounding (numerator not zero). Declared for the test that holds the whole numbers' way to it.
numbers::Extended short_decimal(std::uint64_t numerator, std::uint64_t denominator);

}  // namespace degcalc::geo
