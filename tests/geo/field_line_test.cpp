// Delimited lines with listed fields converted: what is replaced, what passes through
// unchanged (other fields, quoting, empty fields, line ends), headers, and the fields that are
// refused with their numbers and reasons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo/field_line.hpp"
#include "geo/geo_options.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {
namespace {

// Runs one delimited line per table row through convert_fields, and checks separately how field
// lists and header names are read. A row's list text becomes options.fields through
// read_field_list, and the converted line lands in a buffer sized by longest_field_line. Refusals
// do not come back in that buffer: they arrive through the refused callback and are joined here
// into one string, so their order, field numbers and wording are all compared at once.
class Collected final : public FieldReport {
 public:
  void refused(std::size_t field, std::string_view reason) override {
    text += std::to_string(field) + ": " + std::string(reason) + ";";
  }
  std::string text;
};

struct Row {
  // Becomes the test's name in GoogleTest, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* list;
  char delimiter;
  bool first_line;
  std::string line;
  std::string output;
  std::string refusals;  // "field: reason;" each
};

// Columns in the reasons count from the start of the field's content, not of the line: in "40N
// 79W" with its quotes, the second angle is at column 5 because the opening quote is not counted.
const Row rows[] = {
    {"ListedFieldsReplaced", "2,3", ',', false, "1,40°26'46\"N,79°58'56\"W,Pittsburgh", "1,40.446111,-79.982222,Pittsburgh", ""},
    {"QuotingKeptAndCommaInsideQuotes", "2,3", ',', false, "\"a,b\",\"-33:51:35.9\",151.2093,\"x, y\"",
     "\"a,b\",\"-33.859972\",151.209300,\"x, y\"", ""},
    {"EscapedQuoteInsideAQuotedField", "1", ',', false, "\"40 26 46\"\" N\",z", "\"40.446111\",z", ""},
    {"RangeAndOpenEnd", "2-", ',', false, "x,1,2,3", "x,1.000000,2.000000,3.000000", ""},
    {"LeadingRange", "-2", ',', false, "1,2,3", "1.000000,2.000000,3", ""},
    {"EmptyAndMissingFieldsPassThrough", "2,5", ',', false, "a,,c", "a,,c", ""},
    {"BlanksOnlyFieldIsEmpty", "2", ',', false, "a,  ,c", "a,  ,c", ""},
    {"TabDelimiter", "1,2", '\t', false, "40.5\t-3,5\tx", "40.500000\t-3,5\tx", "2: unexpected \",\" at column 3;"},
    {"SemicolonDelimiterKeepsDecimalCommas", "2", ';', false, "x;12.5;3,5", "x;12.500000;3,5", ""},
    {"RefusedFieldKeptAsItWas", "2,3", ',', false, "1,abc,40:75,9", "1,abc,40:75,9",
     "2: unexpected \"a\" at column 1;3: minutes 75 not below 60;"},
    {"PairInOneFieldRefused", "1", ',', false, "\"40N 79W\"", "\"40N 79W\"", "1: a second angle at column 5;"},
    {"HeaderPassesThrough", "2,3", ',', true, "id,lat,lon", "id,lat,lon", ""},
    {"FirstLineThatReadsIsData", "2,3", ',', true, "1,40.5,west", "1,40.500000,west", "3: unexpected \"e\" at column 2;"},
    {"HeaderOnlyOnTheFirstLine", "2", ',', false, "id,lat", "id,lat", "2: unexpected \"l\" at column 1;"},
    {"EmptyLine", "1", ',', false, "", "", ""},
};

class FieldLines : public testing::TestWithParam<Row> {};

TEST_P(FieldLines, OutputAndRefusals) {
  const Row& row = GetParam();
  GeoOptions options;
  options.fields = read_field_list(row.list);
  options.delimiter = row.delimiter;
  // A refused list reads as empty, so a mistyped list in the table stops here and is not mistaken
  // for a line with nothing to convert.
  ASSERT_FALSE(options.fields.empty());
  std::vector<char> out(longest_field_line(row.line.size()));
  Collected report;
  const CoordinateOutcome outcome = convert_fields(numbers::software_arithmetic(), options, row.line, "\r\n",
                                                   row.first_line, out.data(), report);
  EXPECT_EQ(std::string(out.data(), outcome.length), row.output + "\r\n");
  EXPECT_EQ(report.text, row.refusals);
  // One refused field fails the line, yet the others are still converted: 40.5 becomes 40.500000
  // beside the refused "west".
  EXPECT_EQ(outcome.failed, !row.refusals.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, FieldLines, testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Names match whole, whatever their case, surrounding blanks or quotes, so "latitudes" stays
// unknown. Unknown fields keep their place in the result, which is indexed by field.
TEST(FieldList, HeaderNamesGiveKinds) {
  GeoOptions options;
  options.delimiter = ';';
  const std::vector<AngleKind> kinds = header_kinds(options, "id;LAT; Longitude ;\"lng\";latitudes;long;lat");
  const std::vector<AngleKind> expected = {AngleKind::unknown,   AngleKind::latitude, AngleKind::longitude,
                                           AngleKind::longitude, AngleKind::unknown,  AngleKind::longitude,
                                           AngleKind::latitude};
  EXPECT_EQ(kinds, expected);
}

struct List {
  const char* text;
  std::vector<FieldRange> ranges;  // empty: refused
};

// Ranges count from 1 and include both ends; "-2" starts at 1. One bad item refuses the whole
// list: "1,,2" gives no ranges at all.
TEST(FieldList, ReadAsCutReadsIt) {
  const List lists[] = {
      {"2,3", {{2, 2}, {3, 3}}}, {"1-3", {{1, 3}}}, {"4-", {{4, open_end}}}, {"-2", {{1, 2}}},
      {"0", {}}, {"3-2", {}}, {"", {}}, {"a", {}}, {"1,,2", {}}, {"-", {}},
  };
  for (const List& list : lists) {
    const std::vector<FieldRange> read = read_field_list(list.text);
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the size of
    // one.
    ASSERT_EQ(read.size(), list.ranges.size()) << list.text;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].first, list.ranges[i].first) << list.text;
      EXPECT_EQ(read[i].last, list.ranges[i].last) << list.text;
    }
  }
}

}  // namespace
}  // namespace degcalc::geo
