// Degrees, minutes and seconds out: the one rounding with its carry (never 60″), the forms and
// hemisphere letters, and the round trip: --to-dms then --geo gives every value back within
// the rounding of its seconds, for random values of both signs and every number of places.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "exact_reference.hpp"
#include "geo/coordinate_line.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {
namespace {

std::string convert(const std::string& line, int places, bool to_dms, bool colons = false) {
  GeoOptions options;
  options.places = places;
  options.to_dms = to_dms;
  options.colons = colons;
  char out[longest_coordinate_line];
  const CoordinateOutcome outcome = convert_coordinates(numbers::software_arithmetic(), options, line, "", out);
  EXPECT_FALSE(outcome.failed) << line << ": " << std::string(out, outcome.length);
  return std::string(out, outcome.length);
}

struct Row {
  const char* line;
  int places;
  bool colons;
  const char* dms;
};

const Row rows[] = {
    {"40.446111 -79.982222", 3, false, "40°26′46.000″ -79°58′55.999″"},
    {"40.446111 -79.982222", 0, true, "40:26:46 -79:58:56"},
    {"40.446111N -79.982222", 2, false, "40°26′46.00″N 79°58′56.00″W"},   // the pair's other kind
    {"-33.859972 E151.2093", 1, true, "33:51:35.9S 151:12:33.5E"},
    {"59.99999999999", 3, false, "60°00′00.000″"},                        // carried to the degrees
    {"0.9999999", 2, true, "1:00:00.00"},
    {"-0.0000001", 3, false, "0°00′00.000″"},                             // zero has no sign
    {"S 0.0000001", 3, false, "0°00′00.000″N"},
    {"0.0125", 0, false, "0°00′45″"},                                     // 45″ exactly
    {"1.0001389", 0, false, "1°00′01″"},                                  // 0.50004″
    {"1.0001388", 0, false, "1°00′00″"},                                  // 0.49968″
    {"40 26 46 N 79 58 56 W", 6, false, "40°26′46.000000″N 79°58′56.000000″W"},
    {"4W, 200.001388888", 0, false, "4°00′00″W,200°00′05″"},  // 200 is no latitude: its sign
    {"4N -180", 0, true, "4:00:00N 180:00:00W"},
    {"4N -180.01", 0, true, "4:00:00N -180:00:36"},
};

TEST(ToDms, OneRoundingWithItsCarryFormsAndLetters) {
  for (const Row& row : rows) EXPECT_EQ(convert(row.line, row.places, true, row.colons), row.dms) << row.line;
}

TEST(ToDms, ReadBackByGeoWithinTheRoundingOfItsSeconds) {
  const std::regex two_digits("(?:\xC2\xB0|\xE2\x80\xB2|:)([0-9][0-9])");
  std::mt19937_64 random(360);
  for (int i = 0; i < 20000; ++i) {
    // A decimal value with 15 places, of either sign, below 360.
    std::string text = (random() & 1 ? "-" : "") + std::to_string(random() % 360) + ".";
    for (int d = 0; d < 15; ++d) text += static_cast<char>('0' + random() % 10);
    const int places = static_cast<int>(random() % 16);
    const std::string dms = convert(text, places, true, random() & 1);
    const std::string back = convert(dms, 15, false);
    reference::Rational exact, read, difference, bound, power;
    reference::set_decimal(exact, text[0] == '-' ? text.substr(1) : text);
    if (text[0] == '-') mpq_neg(exact.get(), exact.get());
    reference::set_decimal(read, back[0] == '-' ? back.substr(1) : back);
    if (back[0] == '-') mpq_neg(read.get(), read.get());
    mpq_sub(difference.get(), read.get(), exact.get());
    mpq_abs(difference.get(), difference.get());
    // Half a unit of the seconds' last place, in degrees, and half of --geo's 15th place.
    mpz_ui_pow_ui(mpq_denref(bound.get()), 10, static_cast<unsigned long>(places));
    mpz_mul_ui(mpq_denref(bound.get()), mpq_denref(bound.get()), 7200);
    mpz_set_ui(mpq_numref(bound.get()), 1);
    mpq_canonicalize(bound.get());
    mpz_set_ui(mpq_numref(power.get()), 1);
    mpz_ui_pow_ui(mpq_denref(power.get()), 10, 15);
    mpz_mul_ui(mpq_denref(power.get()), mpq_denref(power.get()), 2);
    mpq_canonicalize(power.get());
    mpq_add(bound.get(), bound.get(), power.get());
    mpq_add(bound.get(), bound.get(), power.get());  // and the extended roundings, far below
    ASSERT_LE(mpq_cmp(difference.get(), bound.get()), 0) << text << " -> " << dms << " -> " << back;
    // Minutes and seconds (two digits after a mark or colon) stay below 60: the carry.
    for (std::sregex_iterator m(dms.begin(), dms.end(), two_digits), end; m != end; ++m)
      ASSERT_LT(std::stoi((*m)[1]), 60) << dms;
  }
}

}  // namespace
}  // namespace degcalc::geo
