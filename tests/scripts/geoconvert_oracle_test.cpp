// GeoConvert (GeographicLib) as an oracle for --geo: thousands of random coordinate pairs in
// the notations that both read (decimal, marks with hemispheres, d ' ", colons with signs or
// hemispheres before or after), converted by both at 6 places, must agree to the last digit,
// except where the exact value lies within 1e-12 of a rounding tie (GeoConvert computes in
// binary64, --geo in the extended format, so only there may they differ).
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "exact_reference.hpp"
#include "program_runner.hpp"

namespace degcalc::scripts_test {
namespace {

namespace reference = geo::reference;

constexpr const char* geoconvert = "/usr/bin/GeoConvert";

struct Written {
  std::string text;
  reference::Rational value;
};

// A random angle of at most `limit` degrees, away from zero and from the limit (GeoConvert
// writes -0.000000, and folds longitudes at 180), in a random notation.
void random_angle(std::mt19937_64& random, int limit, bool latitude, Written& out) {
  std::uniform_int_distribution<int> degrees(0, limit - 1), sixty(0, 59), digits(0, 6), form(0, 6);
  const bool negative = random() & 1;
  std::string d = std::to_string(degrees(random)), m = std::to_string(sixty(random)),
              s = std::to_string(sixty(random));
  const int decimals = digits(random);
  if (decimals > 0) {
    s += '.';
    for (int i = 0; i < decimals; ++i) s += static_cast<char>('0' + random() % 10);
  }
  if (d == "0") d = "1";
  const char hemisphere = latitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
  const std::string sign = negative ? "-" : "";
  switch (form(random)) {
    case 0: {  // decimal degrees
      std::string decimal = d + ".";
      for (int i = 0, n = 1 + digits(random) + digits(random); i < n; ++i) decimal += static_cast<char>('0' + random() % 10);
      out.text = sign + decimal;
      reference::set_angle(out.value, negative, decimal, "0", "0");
      return;
    }
    case 1: out.text = d + "°" + m + "'" + s + "\"" + hemisphere; break;
    case 2: out.text = sign + d + "d" + m + "'" + s + "\""; break;
    case 3: out.text = d + ":" + m + ":" + s + hemisphere; break;
    case 4: out.text = sign + d + ":" + m + ":" + s; break;
    case 5: out.text = std::string(1, hemisphere) + d + ":" + m + ":" + s; break;
    default: {  // degrees and decimal minutes
      out.text = d + "°" + m + "." + s.substr(0, s.find('.')) + "'" + hemisphere;
      reference::set_angle(out.value, negative, d, m + "." + s.substr(0, s.find('.')), "0");
      return;
    }
  }
  reference::set_angle(out.value, negative, d, m, s);
}

TEST(GeoConvertOracle, RandomPairsAgreeToTheLastDigitAtSixPlaces) {
  if (::access(geoconvert, X_OK) != 0)
    GTEST_SKIP() << "GeoConvert is not installed (Debian package geographiclib-tools; scripts/test installs it)";
  constexpr int pairs = 4000;
  std::mt19937_64 random(1515);
  std::string input;
  std::vector<bool> decidable;
  for (int i = 0; i < pairs; ++i) {
    Written lat, lon;
    random_angle(random, 90, true, lat);
    random_angle(random, 180, false, lon);
    input += lat.text + " " + lon.text + "\n";
    double lat_distance = 1, lon_distance = 1;
    reference::rounded_text(lat.value, 6, &lat_distance);
    reference::rounded_text(lon.value, 6, &lon_distance);
    // distance is in units of the sixth place: 1e-12 degrees is 1e-6 of them.
    decidable.push_back(lat_distance > 1e-6 && lon_distance > 1e-6);
  }
  ProgramRun ours;
  ours.arguments = {"--geo"};
  ours.input = input;
  const ProgramResult mine = run_program(ours);
  ASSERT_EQ(mine.status, 0) << mine.output.substr(mine.output.find("ERROR"), 200);

  ProgramRun peer;
  peer.arguments = {"-p", "1"};  // 6 decimals for geographic output
  peer.input = input;
  const ProgramResult theirs = run_program_at(geoconvert, peer);
  ASSERT_EQ(theirs.status, 0) << theirs.errors;

  std::istringstream a(mine.output), b(theirs.output), lines(input);
  std::string x, y, line;
  int compared = 0;
  for (int i = 0; i < pairs; ++i) {
    ASSERT_TRUE(std::getline(a, x) && std::getline(b, y) && std::getline(lines, line)) << "line " << i + 1;
    if (!decidable[i]) continue;
    ++compared;
    EXPECT_EQ(x, y) << "line " << i + 1 << ": " << line;
  }
  EXPECT_GT(compared, pairs * 95 / 100);  // exact ties (a 7th decimal 5, ...) are left out
}

}  // namespace
}  // namespace degcalc::scripts_test
