// The real program's coordinate mode as scripts use it: the coordinate files of the examples
// users bring (signed western and southern angles, blanks, pairs, marks, hemispheres, byte-order
// mark, CR LF), error lines and statuses, files, places, and its command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_runner.hpp"

namespace degcalc::scripts_test {
namespace {

// A directory of this test process's own, so that runs side by side do not share files.
std::string scratch_dir() {
  // The process id keeps parallel runs apart. Two tests of one process share the directory, so
  // their file names differ (geo_a.txt, geo_fields_a.csv). The result of mkdir is not looked at,
  // as a second call finds the directory already there.
  const std::string dir = testing::TempDir() + "/degcalc_geo_" + std::to_string(::getpid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

// Puts --geo before the options and leaves the other ProgramRun members at their defaults, so the
// input arrives as a file on standard input and both output streams are captured.
ProgramResult geo(const std::string& input, std::vector<std::string> options = {}) {
  ProgramRun run;
  run.arguments = {"--geo"};
  run.arguments.insert(run.arguments.end(), options.begin(), options.end());
  run.input = input;
  return run_program(run);
}

// One run of --geo: the options that follow it, the whole of standard input, and the exact bytes
// expected on standard output, error lines included. The name becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct Transcript {
  const char* name;
  std::vector<std::string> options;
  std::string input;
  std::string output;
  int status;
};

const Transcript transcripts[] = {
    {"SignedWesternAndSouthernAngles", {}, "-73 58 56\n-33:51:35.9\n-0:30\n",
     "-73.982222\n-33.859972\n-0.500000\n", 0},
    {"BlankSeparatedNumbers", {}, "40 26 46\n40 26.5\n40 26 46.3 N\n", "40.446111\n40.441667\n40.446194\n", 0},
    {"LatLonPairs", {}, "40.446195,-79.982222\n40.446195;-79.982222\n40.446195\t-79.982222\n40.446195 -79.982222\n",
     "40.446195,-79.982222\n40.446195;-79.982222\n40.446195\t-79.982222\n40.446195 -79.982222\n", 0},
    {"MarksColonsLettersHemispheres", {},
     "40°26'46\"N 79°58'56\"W\n40:26:46N 79:58:56W\n40d26m46s\nN 40 26 46\nN 59°12'7.7\" W 02°15'39.6\"\n",
     "40.446111 -79.982222\n40.446111 -79.982222\n40.446111\n40.446111\n59.202139 -2.261000\n", 0},
    {"MorePlacesThanTheScreen", {"--places", "7"}, "122.4194155\n-122.41941551\n", "122.4194155\n-122.4194155\n", 0},
    {"NoPlaces", {"--places=0"}, "40.5\n41.5\n-0.4\n", "40\n42\n0\n", 0},
    {"FifteenPlaces", {"--places", "15"}, "10 20 30\n", "10.341666666666667\n", 0},
    {"RefusedLinesAndTheRunGoesOn", {}, "40 26 46 79\n40,26,46\n40N 50S\n40:75\n41\n",
     "ERROR: four numbers in a row at column 10\n"
     "ERROR: 3 values separated by commas; a line holds one angle or a pair (degrees,minutes,seconds lines are for --batch)\n"
     "ERROR: two latitudes\nERROR: minutes 75 not below 60\n41.000000\n", 1},
    {"LineEndsEmptyLinesAndByteOrderMark", {}, "\xEF\xBB\xBF" "40 30\r\n\r\n\n  \n-1\r\n2", "40.500000\r\n\r\n\n\n-1.000000\r\n2.000000\n", 0},
    {"ToDmsSymbols", {"--to-dms"}, "40.446111 -79.982222\n40.446111N,-79.982222\n59.9999999\n",
     "40°26′46.000″ -79°58′55.999″\n40°26′46.000″N,79°58′55.999″W\n60°00′00.000″\n", 0},
    {"ToDmsColons", {"--to-dms", "--colons", "--places", "1"}, "-33.859972\tS 0.5\n",
     "33:51:35.9W\t0:30:00.0S\n", 0},  // the pair's S makes the first a longitude
    {"OlderCodePagesDegreeSigns", {}, "40\xB0" "30'\n40\xF8" "30'\n", "40.500000\n40.500000\n", 0},
};

class GeoTranscripts : public testing::TestWithParam<Transcript> {};

// Each transcript must give the same bytes and status with and without NO87=soft. Standard error
// stays empty even for the refused lines, whose ERROR text takes the line's place on standard
// output.
TEST_P(GeoTranscripts, OutputAndStatus) {
  const Transcript& t = GetParam();
  for (const bool software : {false, true}) {
    ProgramRun run;
    run.arguments = {"--geo"};
    run.arguments.insert(run.arguments.end(), t.options.begin(), t.options.end());
    run.input = t.input;
    if (software) run.environment = {"NO87=soft"};
    const ProgramResult r = run_program(run);
    EXPECT_EQ(r.output, t.output) << (software ? "software unit" : "hardware unit");
    EXPECT_EQ(r.status, t.status);
    EXPECT_EQ(r.errors, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GeoTranscripts, testing::ValuesIn(transcripts),
                         [](const auto& info) { return std::string(info.param.name); });

// The same lines through --batch keep the program's own answers: the reason --geo exists.
TEST(GeoProgram, BatchKeepsTheProgramsAnswersForTheSameLines) {
  // In --batch the sign belongs to the degrees alone, so -73,58,56 is -73 + 58/60 + 56/3600 =
  // -72.01778, and blanks between digits vanish, so 40 26 46 is the number 402646.
  ProgramRun run;
  run.arguments = {"--batch"};
  run.input = "-73,58,56\n40 26 46\n";
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.output, "-72.01778\n402646\n");
  EXPECT_EQ(geo("-73 58 56\n40 26 46\n").output, "-73.982222\n40.446111\n");
}

// The arguments are taken in order, with "-" standing for standard input. The missing file adds
// nothing to standard output and does not stop the files after it, but makes the status 2. The
// last line of geo_b.txt has no line feed, yet its result gets one.
TEST(GeoProgram, FilesInTurnAndOneThatCannotBeRead) {
  const std::string dir = scratch_dir();
  const std::string a = dir + "/geo_a.txt", b = dir + "/geo_b.txt";
  FILE* f = std::fopen(a.c_str(), "w");
  std::fputs("1 30\n", f);
  std::fclose(f);
  f = std::fopen(b.c_str(), "w");
  std::fputs("S 2 15", f);
  std::fclose(f);
  ProgramRun run;
  run.arguments = {"--geo", a, dir + "/missing.txt", "-", b};
  run.input = "3\n";
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.output, "1.500000\n3.000000\n-2.250000\n");
  EXPECT_EQ(r.errors, "degcalc: " + dir + "/missing.txt: No such file or directory\n");
  EXPECT_EQ(r.status, 2);
}

// 70000 digits exceed the limit of 65536 bytes. The line must give a single error, not one for
// each block or a result for its tail, and conversion resumes at the line after it.
TEST(GeoProgram, ALineLongerThanABlockIsRefusedWhole) {
  const ProgramResult r = geo("1\n" + std::string(70000, '1') + "\n2\n");
  EXPECT_EQ(r.output, "1.000000\nERROR: line longer than 65536 bytes\n2.000000\n");
  EXPECT_EQ(r.status, 1);
}

// A CSV file with a header, CR LF line ends, quoting, a field that cannot be read (kept, and
// reported with its line and field), and a second file whose first line is a header again.
TEST(GeoProgram, FieldsOfCsvFiles) {
  const std::string dir = scratch_dir();
  const std::string a = dir + "/geo_fields_a.csv", b = dir + "/geo_fields_b.csv";
  FILE* f = std::fopen(a.c_str(), "w");
  std::fputs("id,lat,lon,name\r\n1,40°26'46\"N,79°58'56\"W,\"Pittsburgh, PA\"\r\n2,-33:51:35.9,151.2093,Sydney\r\n"
             "3,abc,12,x\r\n",
             f);
  std::fclose(f);
  f = std::fopen(b.c_str(), "w");
  std::fputs("n,lat,lon\n7,\"40 26 46 N\",-79.5\n", f);
  std::fclose(f);
  ProgramRun run;
  run.arguments = {"--geo", "--fields", "2,3", a, b};
  const ProgramResult r = run_program(run);
  // Both headers pass unchanged, and so do the fields not listed, including the quoted name with a
  // comma inside it. A quoted angle keeps its quotes around the result. The unreadable abc stays
  // as it was while field 3 of the same line is still converted.
  EXPECT_EQ(r.output,
            "id,lat,lon,name\r\n1,40.446111,-79.982222,\"Pittsburgh, PA\"\r\n2,-33.859972,151.209300,Sydney\r\n"
            "3,abc,12.000000,x\r\nn,lat,lon\n7,\"40.446111\",-79.500000\n");
  EXPECT_EQ(r.errors, "degcalc: " + a + ":4: field 2: unexpected \"a\" at column 1\n");
  EXPECT_EQ(r.status, 1);
}

// The delimiter may be given as the word tab or as the character itself. The first line here is
// data and is converted, not kept as a header. The column in the message counts within the field,
// not the line: in "1 30 X" the X is the sixth character.
TEST(GeoProgram, FieldsWithATabDelimiterFromStandardInput) {
  const ProgramResult r = geo("x\t1 30 S\n", {"--fields", "2", "--delimiter", "tab"});
  EXPECT_EQ(r.output, "x\t-1.500000\n");
  EXPECT_EQ(r.status, 0);
  const ProgramResult refused = geo("x\t1\nx\t1 30 X\n", {"--fields", "2", "--delimiter=\t"});
  EXPECT_EQ(refused.output, "x\t1.000000\nx\t1 30 X\n");
  EXPECT_EQ(refused.errors, "degcalc: standard input:2: field 2: unexpected \"X\" at column 6\n");
  EXPECT_EQ(refused.status, 1);
}

// Decimal degrees to DMS and back, in the fields of a CSV file: the round trip keeps the values
// within the seconds' rounding and everything else byte for byte.
TEST(GeoProgram, CsvRoundTripThroughDms) {
  // The values already have six places, so the way back can match byte for byte. Four places of
  // seconds are off by at most 0.00005/3600, about 1.4e-8 degrees, far below the 5e-7 that could
  // change the sixth place.
  const std::string csv = "id,lat,lon\n1,40.446195,-79.982222\n2,-33.859972,151.209300\n";
  const ProgramResult dms = geo(csv, {"--to-dms", "--fields", "2,3", "--places", "4"});
  EXPECT_EQ(dms.output, "id,lat,lon\n1,40°26′46.3020″N,79°58′55.9992″W\n2,33°51′35.8992″S,151°12′33.4800″E\n");
  const ProgramResult back = geo(dms.output, {"--fields", "2,3"});
  EXPECT_EQ(back.output, csv);
  EXPECT_EQ(back.status, 0);
}

// A header that names latitude and longitude gives --to-dms their letters, in this file only.
TEST(GeoProgram, ToDmsLettersFromTheHeaderNames) {
  // Names match regardless of case and quotes. Column x is converted too but names no axis, so -3
  // keeps its sign instead of getting a letter.
  const ProgramResult r = geo("id,Lat,\"longitude\",x\n1,40.446195,-79.982222,5\n1,-1.5,2,-3\n",
                              {"--to-dms", "--fields", "2-4", "--places", "0"});
  EXPECT_EQ(r.output, "id,Lat,\"longitude\",x\n1,40°26′46″N,79°58′56″W,5°00′00″\n1,1°30′00″S,2°00′00″E,-3°00′00″\n");
  // Without a header nothing tells latitude from longitude, so the signs stay and no letters
  // appear.
  const ProgramResult no_header = geo("1,-1.5,2\n", {"--to-dms", "--fields", "2-3", "--places", "0"});
  EXPECT_EQ(no_header.output, "1,-1°30′00″,2°00′00″\n");
}

TEST(GeoProgram, CommandLinesThatAreRefused) {
  // Each entry pairs a full argument list with the message expected after the "degcalc: " prefix.
  // Values are given both as a separate argument and after an equals sign.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
      {{"--geo", "--places", "16"}, "option '--places' takes a number of places from 0 to 15, not '16'"},
      {{"--geo", "--places=-1"}, "option '--places' takes a number of places from 0 to 15, not '-1'"},
      {{"--geo", "--places", "x"}, "option '--places' takes a number of places from 0 to 15, not 'x'"},
      {{"--places", "3"}, "option '--places' needs --geo or --to-dms"},
      {{"--batch", "--places", "3"}, "option '--places' needs --geo or --to-dms"},
      {{"--geo", "--batch"}, "option '--batch' cannot be combined with '--geo'"},
      {{"--geo", "--places"}, "option '--places' needs a value (N)"},
      {{"--geo", "--fields", "0"}, "option '--fields' takes a list of fields as cut does (2,3 or 1-3), not '0'"},
      {{"--geo", "--delimiter", "ab"}, "option '--delimiter' takes one character (or tab), not 'ab'"},
      {{"--fields", "2"}, "option '--fields' needs --geo or --to-dms"},
      {{"--batch", "--delimiter", ";"}, "option '--delimiter' needs --geo or --to-dms"},
      {{"--geo", "--colons"}, "option '--colons' needs --to-dms"},
      {{"--to-dms", "--batch"}, "option '--batch' cannot be combined with '--to-dms'"},
  };
  for (const auto& [arguments, message] : refusals) {
    ProgramRun run;
    run.arguments = arguments;
    const ProgramResult r = run_program(run);
    // Only the start of standard error is compared, so the usage text may change beyond its first
    // line. Status 2 sets a refused command line apart from refused input lines, which give 1.
    EXPECT_TRUE(r.errors.starts_with("degcalc: " + message + "\nUsage: degcalc\n")) << r.errors;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.status, 2);
  }
}

}  // namespace
}  // namespace degcalc::scripts_test
