// The field reader: one field of a typed line becomes a Single, with its terminator, or the
// run-time error (6 "Overflow", 13 "Type mismatch") that the field causes.
//
// A decimal field is sign, mantissa, exponent and type suffix, with blanks allowed anywhere
// inside; its value is rounded three times (to extended while scaling, to binary64, to
// Single). A field that starts with "&" is a prefixed integer (&H hex, &O or & octal).
//
// Three cases are settled here:
// - A prefixed integer whose digits need more than 32 bits stops at the digit that no longer
//   fits, which is consumed and lost. When a character other than a blank or a comma follows
//   (after any suffix), it becomes the terminator and the line is refused as usual. Otherwise
//   the number would be taken with a digit missing, so error 6 ("Overflow") is returned
//   instead: a too-long number is never accepted. A "%" or "&" suffix gives error 13 first,
//   since such a number fits neither integer size.
// - At the end of the line the terminator is the end mark 0 and `next` stays on the zero
//   byte, so that a further read sees the end again instead of running past it.
// - A decimal number begins where the outer blanks end, so a carriage return there (and one
//   right after the number) is passed over as an inner blank: "\r5\r" reads as 5.
#pragma once
#include <cstddef>
#include <cstdint>

#include "numbers/extended.hpp"
#include "numbers/results.hpp"
#include "numbers/unit.hpp"

namespace degcalc::numbers {

// The midpoint between the largest binary64 value and 2^1024: at or above it a decimal field
// is too large for binary64. These are exactly the values that round to an infinite binary64,
// which is how the reader sees them.
inline constexpr Extended field_overflow_threshold{0xFFFFFFFFFFFFFC00, 0x43FE};
inline constexpr int field_scale_lowest = -346;
inline constexpr int field_scale_highest = 314;
inline constexpr int field_mantissa_digits = 18;
inline constexpr int field_exponent_saturation = 32767;

// The fast path for the common field: at most seven significant digits M and a scale s within
// -7..7 give the Single of M / 10^-s or M * 10^s in binary64, one rounding each, then to
// Single. It gives the exact path's bits because M and 10^|s| are exact in binary64, so the
// binary64 quotient or product errs by at most 2^-53 relative, and the exact path's binary64
// by under 2^-53 too, while a decimal M / 10^j with j <= 7 lies at least 2^-48 relative from
// any midpoint between two Singles: both round to the same Single. Every other field takes
// the exact path. The long test field_reader_fast_long tries every field of the domain.
inline constexpr int field_fast_digits = 7;
inline constexpr int field_fast_scale = 7;

// The Single magnitude of M * 10^scale, where M = mantissa has `digits` significant digits
// (1..18): by the fast path (false outside its domain) and by the exact path (infinity when
// too large). Declared for the proof that the two agree.
bool decimal_magnitude_fast(std::uint64_t mantissa, int digits, int scale, float& magnitude);
template <ExtendedUnit U>
std::uint32_t decimal_magnitude_exact(std::uint64_t mantissa, int digits, int scale);

// Reads the field that starts at `start` in the zero-terminated line. Defined for the two
// units, HardUnit (where it exists) and SoftUnit.
template <ExtendedUnit U>
FieldResult read_field(const std::uint8_t* line, std::size_t start);

}  // namespace degcalc::numbers
