// The field reader's stages: the decimal and prefixed scans, the scaling and the roundings,
// the suffix checks and the terminator.
#include "numbers/field_reader.hpp"

#include <array>
#include <bit>
#include <cassert>
#include <limits>

#include "errors/error_codes.hpp"
#include "numbers/byte_words.hpp"
#include "numbers/conversion_unit.hpp"
#include "numbers/fast_paths.hpp"
#include "numbers/format.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/power_of_ten.hpp"
#include "numbers/soft_unit.hpp"

namespace degcalc::numbers {
namespace {

using errors::error_overflow;
using errors::error_type_mismatch;


// Blanks outside a number; a carriage return is not one of them.
constexpr bool is_blank(std::uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\n'; }
// Blanks inside a decimal number, which vanish wherever they stand.
constexpr bool is_inner_blank(std::uint8_t byte) { return is_blank(byte) || byte == '\r'; }
constexpr std::uint8_t upper(std::uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}
constexpr bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The line and the position reached in it; the line ends with a zero byte.
struct Cursor {
  const std::uint8_t* line;
  std::size_t position;
  std::uint8_t peek() const { return line[position]; }
  void skip_blanks() {
    while (is_blank(line[position])) ++position;
  }
  // The next character of a decimal number, inner blanks passed over.
  std::uint8_t peek_in_number() {
    while (is_inner_blank(line[position])) ++position;
    return line[position];
  }
};

// What the decimal scan found: the typed mantissa is mantissa * 10^position once the mantissa
// has been padded to 18 digits.
struct DecimalScan {
  bool negative = false;
  std::uint64_t mantissa = 0;
  int mantissa_digits = 0;  // digits that entered the mantissa; 0 means no non-zero digit
  int position = -field_mantissa_digits;
  int exponent = 0;
  bool any_digit = false;
  bool point = false;
  bool exponent_part = false;

  bool written_as_integer() const { return any_digit && !point && !exponent_part; }
};

// Digits with at most one point, inner blanks anywhere. Before the point every digit moves the
// point one place, except a leading zero (one before the first non-zero digit), which comes
// and goes; after the point a leading zero moves it back one place. The first 18 significant
// digits enter the mantissa, later ones are truncated. The state stays in registers here.
void scan_mantissa(Cursor& cursor, DecimalScan& scan) {
  const std::uint8_t* current = cursor.line + cursor.position;
  std::uint64_t mantissa = 0;
  int digits = 0, position = -field_mantissa_digits;
  bool point = false, any_digit = false;
  for (;; ++current) {
    const unsigned digit = static_cast<unsigned>(*current) - '0';
    if (digit < 10) {
      any_digit = true;
      if (digits == 0 && digit == 0) {
        position -= point;
        continue;
      }
      position += !point;
      if (digits < field_mantissa_digits) {
        mantissa = mantissa * 10 + digit;
        ++digits;
      }
    } else if (*current == '.' && !point) {
      point = true;
    } else if (!is_inner_blank(*current)) {
      // A second point ends the mantissa and stays for the terminator, unless nothing was
      // read yet: then it is swallowed and the mantissa stays empty.
      if (*current == '.' && !any_digit) ++current;
      break;
    }
  }
  cursor.position = static_cast<std::size_t>(current - cursor.line);
  scan.mantissa = mantissa;
  scan.mantissa_digits = digits;
  scan.position = position;
  scan.point = point;
  scan.any_digit = any_digit;
}

// "E" or "D" always starts an exponent, with or without digits after it.
void scan_exponent(Cursor& cursor, DecimalScan& scan) {
  const std::uint8_t letter = upper(cursor.peek_in_number());
  if (letter != 'E' && letter != 'D') return;
  ++cursor.position;
  scan.exponent_part = true;
  bool negative = false;
  const std::uint8_t sign = cursor.peek_in_number();
  if (sign == '+' || sign == '-') {
    negative = sign == '-';
    ++cursor.position;
  }
  int value = 0;
  for (std::uint8_t byte = cursor.peek_in_number(); is_digit(byte); byte = cursor.peek_in_number()) {
    value = value * 10 + (byte - '0');
    if (value > field_exponent_saturation) value = field_exponent_saturation;
    ++cursor.position;
  }
  scan.exponent = negative ? -value : value;
}

DecimalScan scan_decimal(Cursor& cursor) {
  DecimalScan scan;
  const std::uint8_t sign = cursor.peek_in_number();
  if (sign == '+' || sign == '-') {
    scan.negative = sign == '-';
    ++cursor.position;
  }
  scan_mantissa(cursor, scan);
  scan_exponent(cursor, scan);
  return scan;
}

// 10^0 .. 10^18, for padding the mantissa to 18 digits.
constexpr std::uint64_t mantissa_padding[field_mantissa_digits + 1] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull};

// The binary64 rounding of a decimal scan's magnitude, or too_large when the scaled value
// reaches the threshold T. T is the midpoint between the largest binary64 value and 2^1024,
// so the scaled value reaches it exactly when its binary64 rounding is infinite.
struct DecimalValue {
  std::uint64_t binary64 = 0;  // +0 unless set
  bool too_large = false;
};

template <ExtendedUnit U>
DecimalValue decimal_value(std::uint64_t mantissa, int digits, int scale) {
  using C = ConversionUnit<U>;
  const std::uint64_t padded = mantissa * mantissa_padding[field_mantissa_digits - digits];
  int padded_scale = scale - (field_mantissa_digits - digits);
  if (padded_scale < field_scale_lowest) padded_scale = field_scale_lowest;
  if (padded_scale > field_scale_highest) padded_scale = field_scale_highest;
  const std::uint64_t binary64 = C::to_double(scale_by_power_of_ten<U>(C::from_integer(padded), padded_scale));
  if (binary64 == double_format.infinity()) return {0, true};
  return {binary64, false};
}

// The scale of a scan's significant digits: the value is mantissa * 10^scale. The exponent
// saturates and the position stays within the line's length, so the sum cannot overflow.
int digit_scale(const DecimalScan& scan) {
  return scan.exponent + scan.position + field_mantissa_digits - scan.mantissa_digits;
}

// A decimal field against its suffix: 0 when accepted, else error 13. An integer written with
// more than 18 significant digits has a positive position and is far out of either range.
unsigned decimal_suffix_error(std::uint8_t suffix, const DecimalScan& scan) {
  if (suffix == '!' || suffix == '#') return 0;
  if (!scan.written_as_integer()) return error_type_mismatch;
  if (scan.mantissa_digits == 0) return 0;  // the value zero
  if (scan.position > 0) return error_type_mismatch;
  const std::uint64_t largest = suffix == '%' ? std::numeric_limits<std::int16_t>::max()
                                              : std::numeric_limits<std::int32_t>::max();
  return scan.mantissa <= largest + (scan.negative ? 1 : 0) ? 0 : error_type_mismatch;
}

constexpr bool is_suffix(std::uint8_t byte) { return byte == '!' || byte == '#' || byte == '%' || byte == '&'; }

// The value of a digit in a base, or -1 when the byte is not one.
constexpr int digit_in_base(std::uint8_t byte, unsigned base) {
  const std::uint8_t letter = upper(byte);
  int value = -1;
  if (is_digit(letter)) value = letter - '0';
  else if (letter >= 'A' && letter <= 'F') value = letter - 'A' + 10;
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

struct PrefixedScan {
  bool negative = false;
  std::uint32_t digits = 0;  // the unsigned value of the digits as written
  bool too_long = false;     // a digit did not fit in 32 bits and was dropped
};

PrefixedScan scan_prefixed(Cursor& cursor) {
  PrefixedScan scan;
  ++cursor.position;  // the "&"
  unsigned base = 8;
  const std::uint8_t letter = upper(cursor.peek());
  if (letter == 'H' || letter == 'O') {
    base = letter == 'H' ? 16 : 8;
    ++cursor.position;
  }
  if (cursor.peek() == '+' || cursor.peek() == '-') {
    scan.negative = cursor.peek() == '-';
    ++cursor.position;
  }
  for (int digit = digit_in_base(cursor.peek(), base); digit >= 0; digit = digit_in_base(cursor.peek(), base)) {
    ++cursor.position;
    const std::uint64_t next = std::uint64_t{scan.digits} * base + static_cast<unsigned>(digit);
    if (next > std::numeric_limits<std::uint32_t>::max()) {
      scan.too_long = true;
      break;
    }
    scan.digits = static_cast<std::uint32_t>(next);
  }
  return scan;
}

// A prefixed integer as a signed number: 16-bit when its upper half is clear and no "&"
// suffix follows, else 32-bit; a minus sign negates in two's complement first.
std::int32_t prefixed_reading(const PrefixedScan& scan, std::uint8_t suffix) {
  const std::uint32_t word = scan.negative ? 0u - scan.digits : scan.digits;
  if ((word >> 16) == 0 && suffix != '&') return static_cast<std::int16_t>(static_cast<std::uint16_t>(word));
  return static_cast<std::int32_t>(word);
}

unsigned prefixed_suffix_error(std::uint8_t suffix, const PrefixedScan& scan) {
  if (suffix == '%') {
    const std::int32_t reading = prefixed_reading(scan, suffix);
    const bool fits = reading >= std::numeric_limits<std::int16_t>::min() &&
                      reading <= std::numeric_limits<std::int16_t>::max();
    return !scan.too_long && fits ? 0 : error_type_mismatch;
  }
  if (suffix == '&') {
    const std::int64_t as_written = scan.negative ? -std::int64_t{scan.digits} : std::int64_t{scan.digits};
    const bool fits = as_written >= std::numeric_limits<std::int32_t>::min() &&
                      as_written <= std::numeric_limits<std::int32_t>::max();
    return !scan.too_long && fits ? 0 : error_type_mismatch;
  }
  return 0;
}

// The blanks after the field, then one character, upper-cased; the end mark stays in place.
void hand_back_terminator(Cursor& cursor, FieldResult& result) {
  cursor.skip_blanks();
  result.terminator = upper(cursor.peek());
  result.next = result.terminator == 0 ? cursor.position : cursor.position + 1;
}

// The Single of a magnitude, with the sign put on afterwards (rounding to nearest is the same
// either way); error 6 when it rounds beyond the Single range.
template <ExtendedUnit U>
void store_single(typename U::value magnitude, bool negative, FieldResult& result) {
  const std::uint32_t single = ConversionUnit<U>::to_single(magnitude);
  if (single_overflowed(single)) result.error = error_overflow;
  else result.value = std::bit_cast<float>(single | (negative ? static_cast<std::uint32_t>(single_format.sign_bit()) : 0u));
}

template <ExtendedUnit U>
FieldResult read_decimal(Cursor& cursor) {
  FieldResult result;
  const DecimalScan scan = scan_decimal(cursor);
  float fast = 0.0f;
  const bool quick =
      scan.mantissa_digits != 0 && decimal_magnitude_fast(scan.mantissa, scan.mantissa_digits, digit_scale(scan), fast);
  const std::uint8_t suffix = cursor.peek_in_number();
  if (is_suffix(suffix)) {
    ++cursor.position;
    result.error = decimal_suffix_error(suffix, scan);
    if (result.error != 0) return result;
  }
  const bool negative = scan.negative && scan.mantissa_digits != 0;  // "-0" is +0
  if (quick) {
    result.value = negative ? -fast : fast;
  } else {
    [[maybe_unused]] typename ConversionUnit<U>::Environment environment;
    DecimalValue value;  // +0 when no digit is non-zero, whatever sign and exponent
    if (scan.mantissa_digits != 0) value = decimal_value<U>(scan.mantissa, scan.mantissa_digits, digit_scale(scan));
    if (value.too_large) {
      result.error = error_overflow;
      return result;
    }
    store_single<U>(ConversionUnit<U>::from_double(value.binary64), negative, result);
  }
  if (result.error == 0) hand_back_terminator(cursor, result);
  return result;
}

template <ExtendedUnit U>
FieldResult read_prefixed(Cursor& cursor) {
  FieldResult result;
  [[maybe_unused]] typename ConversionUnit<U>::Environment environment;
  const PrefixedScan scan = scan_prefixed(cursor);
  std::uint8_t suffix = cursor.peek();  // no blanks before the suffix of a prefixed integer
  if (is_suffix(suffix)) {
    ++cursor.position;
    result.error = prefixed_suffix_error(suffix, scan);
    if (result.error != 0) return result;
  } else {
    suffix = 0;
  }
  hand_back_terminator(cursor, result);
  if (scan.too_long && (result.terminator == 0 || result.terminator == ',')) {
    result = FieldResult{};
    result.error = error_overflow;
    return result;
  }
  const std::int32_t reading = prefixed_reading(scan, suffix);
  const std::uint64_t magnitude = reading < 0 ? 0 - static_cast<std::int64_t>(reading) : reading;
  // Exact in the extended format, like its binary64 value.
  store_single<U>(ConversionUnit<U>::from_integer(magnitude), reading < 0, result);
  return result;
}

}  // namespace

static_assert(field_fast_scale < exact_binary64_powers.size(), "the fast path's powers are all in the table");
static_assert(plain_field_digits <= field_fast_digits && plain_field_digits <= field_fast_scale,
              "a plain field lies inside the field reader's fast path");

bool decimal_magnitude_fast(std::uint64_t mantissa, int digits, int scale, float& magnitude) {
  if (digits > field_fast_digits || scale < -field_fast_scale || scale > field_fast_scale) return false;
  const double digits_value = static_cast<double>(mantissa);  // exact: below 2^53
  magnitude = static_cast<float>(scale < 0 ? digits_value / exact_binary64_powers[-scale]
                                           : digits_value * exact_binary64_powers[scale]);
  return true;
}

template <ExtendedUnit U>
std::uint32_t decimal_magnitude_exact(std::uint64_t mantissa, int digits, int scale) {
  [[maybe_unused]] typename ConversionUnit<U>::Environment environment;
  const DecimalValue value = decimal_value<U>(mantissa, digits, scale);
  if (value.too_large) return static_cast<std::uint32_t>(single_format.infinity());
  return ConversionUnit<U>::to_single(ConversionUnit<U>::from_double(value.binary64));
}

template <ExtendedUnit U>
FieldResult read_field(const std::uint8_t* line, std::size_t start) {
  assert(line != nullptr);
  Cursor cursor{line, start};
  cursor.skip_blanks();
  if (cursor.peek() == '&') return read_prefixed<U>(cursor);
  return read_decimal<U>(cursor);
}

template FieldResult read_field<SoftUnit>(const std::uint8_t* line, std::size_t start);
template std::uint32_t decimal_magnitude_exact<SoftUnit>(std::uint64_t mantissa, int digits, int scale);
#if DEGCALC_HARD_UNIT
template FieldResult read_field<HardUnit>(const std::uint8_t* line, std::size_t start);
template std::uint32_t decimal_magnitude_exact<HardUnit>(std::uint64_t mantissa, int digits, int scale);
#endif

}  // namespace degcalc::numbers
