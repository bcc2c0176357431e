// The batch loop with the platform's byte streams replaced: lines to results, the error
// lines, line ends, files that cannot be read, and when output goes out.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_run.hpp"

namespace degcalc::batch {
namespace {

// What the batch did with its streams, in order: "read", "write:<bytes>".
using Log = std::vector<std::string>;

struct Piece {
  std::string bytes;
  bool ready = true;  // there before the batch asks; otherwise a read would wait for it
  int error_number = 0;  // instead of the bytes, a read fails with this
};

class ScriptedSource final : public platform::ByteSource {
 public:
  ScriptedSource(std::deque<Piece> pieces, Log& log) : pieces_(std::move(pieces)), log_(log) {}
  bool ready() override { return pieces_.empty() || pieces_.front().ready; }
  platform::StreamResult read(std::uint8_t* into, std::size_t room) override {
    log_.push_back("read");
    if (pieces_.empty()) return {0, 0};
    Piece& piece = pieces_.front();
    if (piece.error_number != 0) return {0, piece.error_number};
    const std::size_t n = std::min(room, piece.bytes.size());
    std::copy_n(piece.bytes.begin(), n, into);
    piece.bytes.erase(0, n);
    if (piece.bytes.empty()) pieces_.pop_front();
    return {n, 0};
  }

 private:
  std::deque<Piece> pieces_;
  Log& log_;
};

class RecordingSink final : public platform::ByteSink {
 public:
  RecordingSink(Log* log, int error_number = 0) : log_(log), error_number_(error_number) {}
  int write(const std::uint8_t* bytes, std::size_t count) override {
    if (error_number_ != 0) return error_number_;
    const std::string text(reinterpret_cast<const char*>(bytes), count);
    bytes_ += text;
    ++writes_;
    if (log_) log_->push_back("write:" + text);
    return 0;
  }
  std::string bytes_;
  int writes_ = 0;

 private:
  Log* log_;
  int error_number_;
};

class FakeStreams final : public platform::ByteStreams {
 public:
  std::map<std::string, std::deque<Piece>> files;
  Log log;
  RecordingSink out{&log};
  RecordingSink err{nullptr};

  std::unique_ptr<platform::ByteSource> open(std::string_view name, int& error_number) override {
    const auto file = files.find(std::string(name));
    if (file == files.end()) {
      error_number = ENOENT;
      return nullptr;
    }
    return std::make_unique<ScriptedSource>(file->second, log);
  }
  platform::ByteSink& standard_output() override { return out; }
  platform::ByteSink& standard_error() override { return err; }
};

struct Unit {
  const char* name;
  const numbers::Arithmetic& (*arithmetic)();
};
void PrintTo(const Unit& c, std::ostream* os) { *os << c.name; }
const Unit units[] = {{"hardware", numbers::hardware_arithmetic}, {"software", numbers::software_arithmetic}};

int run(FakeStreams& streams, std::vector<std::string_view> files, const numbers::Arithmetic& a) {
  return run_batch(files, a, streams);
}

struct LineCase {
  const char* name;
  std::string line;  // without its line end
  std::string output;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Each line as it stands in the input, and the line the batch writes for it.
const LineCase line_cases[] = {
    {"DegreesAndMinutes", "45,30", "45.5"},
    {"AllThreeFields", "10,20,30", "10.34167"},
    {"RoundsEachStep", "90,3,16", "90.05444"},
    {"EmptyLineIsZero", "", "0"},
    {"NoLeadingZero", "-0.5", "-.5"},
    {"SmallestSubnormal", "1E-45", "1.401298E-45"},
    {"SevenDigits", "136,36,12", "136.6033"},
    {"ExponentForm", "1E+07", "1E+07"},
    {"BlanksInsideANumber", "1 2, 3 0", "12.5"},
    {"EmptyFieldsAreZero", "1,,", "1"},
    {"EmptyFirstField", ",30", ".5"},
    {"PrefixedInteger", "&H10,&O74", "17"},
    {"Suffixes", "45!,30#", "45.5"},
    {"CarriageReturnBeforeLineFeed", "45,30\r", "45.5"},
    {"FieldTooLarge", "1E39", "ERROR: Overflow"},
    {"FormulaOverflows", "3.4E+38,3.4E+38", "ERROR: Overflow"},
    {"WrongSuffix", "12.5%", "ERROR: Type mismatch"},
    {"NotANumber", "abc", "ERROR: Redo from start"},
    {"LettersAfterTheNumber", "12abc", "ERROR: Redo from start"},
    {"FourFields", "1,2,3,4", "ERROR: Redo from start"},
    {"CommaAfterTheSeconds", "1,2,3,", "ERROR: Redo from start"},
    {"SecondPoint", "1.2.3", "ERROR: Redo from start"},
    {"QuotationMark", "\"5\"", "ERROR: Redo from start"},
    {"ZeroByteInTheLine", std::string("12\0" "3", 4), "ERROR: Redo from start"},
    {"ZeroByteAfterTheSeconds", std::string("1,2,3\0", 6), "ERROR: Redo from start"},
    {"ZeroByteAfterAnError", std::string("1E39\0", 5), "ERROR: Overflow"},
};

class BatchLine : public testing::TestWithParam<std::tuple<LineCase, Unit>> {};

TEST_P(BatchLine, GivesItsResultLine) {
  const auto& [c, unit] = GetParam();
  FakeStreams streams;
  streams.files["-"] = {{c.line + "\n"}};
  const int status = run(streams, {}, unit.arithmetic());
  EXPECT_EQ(streams.out.bytes_, c.output + "\n");
  EXPECT_EQ(status, c.output.starts_with("ERROR: ") ? 1 : 0);
  EXPECT_EQ(streams.err.bytes_, "");
}

INSTANTIATE_TEST_SUITE_P(Lines, BatchLine, testing::Combine(testing::ValuesIn(line_cases), testing::ValuesIn(units)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

const numbers::Arithmetic& hardware() { return numbers::hardware_arithmetic(); }

TEST(Batch, LineEndsOfEitherKindAndALastLineWithoutOne) {
  FakeStreams streams;
  streams.files["-"] = {{"45,30\r\n10,20,30\n\r\n1"}};
  EXPECT_EQ(run(streams, {}, hardware()), 0);
  EXPECT_EQ(streams.out.bytes_, "45.5\n10.34167\n0\n1\n");
}

TEST(Batch, LinesSplitAcrossReadsAreJoined) {
  FakeStreams streams;
  streams.files["-"] = {{"4"}, {"5,3"}, {"0\r"}, {"\n1"}, {"0,20,30"}};
  EXPECT_EQ(run(streams, {}, hardware()), 0);
  EXPECT_EQ(streams.out.bytes_, "45.5\n10.34167\n");
}

TEST(Batch, ErrorLinesDoNotStopTheRun) {
  FakeStreams streams;
  streams.files["-"] = {{"abc\n1E39\n45\n"}};
  EXPECT_EQ(run(streams, {}, hardware()), 1);
  EXPECT_EQ(streams.out.bytes_, "ERROR: Redo from start\nERROR: Overflow\n45\n");
}

TEST(Batch, EmptyInputWritesNothing) {
  FakeStreams streams;
  streams.files["-"] = {};
  EXPECT_EQ(run(streams, {}, hardware()), 0);
  EXPECT_EQ(streams.out.bytes_, "");
}

// The longest line the batch holds is one block less its line feed; a longer one is refused
// without being held, and the lines after it are read as usual.
// The longest line is 64 KiB, its line end not counted.
TEST(Batch, LineLongerThanTheLongestIsRefused) {
  const std::size_t longest = 1 << 16;
  FakeStreams streams;
  streams.files["-"] = {{std::string(longest - 1, '0') + "5\r\n" + std::string(longest + 1, '1') + "\n7\n" +
                         std::string(3 * longest + 5, ' ')}};
  EXPECT_EQ(run(streams, {}, hardware()), 1);
  EXPECT_EQ(streams.out.bytes_, "5\nERROR: Redo from start\n7\nERROR: Redo from start\n");
}

TEST(Batch, FilesAreConvertedInOrderAndDashIsStandardInput) {
  FakeStreams streams;
  streams.files["a"] = {{"1\n2\n"}};
  streams.files["-"] = {{"3\n"}};
  streams.files["b"] = {{"4"}};
  EXPECT_EQ(run(streams, {"a", "-", "b"}, hardware()), 0);
  EXPECT_EQ(streams.out.bytes_, "1\n2\n3\n4\n");
}

TEST(Batch, FileThatCannotBeOpenedIsReportedAndTheOthersConverted) {
  FakeStreams streams;
  streams.files["a"] = {{"1\n"}};
  streams.files["b"] = {{"2\n"}};
  EXPECT_EQ(run(streams, {"a", "missing", "b"}, hardware()), 2);
  EXPECT_EQ(streams.out.bytes_, "1\n2\n");
  EXPECT_EQ(streams.err.bytes_, "degcalc: missing: No such file or directory\n");
}

TEST(Batch, UnreadableFileOutranksAFailedLine) {
  FakeStreams streams;
  streams.files["a"] = {{"abc\n"}};
  EXPECT_EQ(run(streams, {"a", "missing"}, hardware()), 2);
}

// Lines read before the failure keep their results; the unfinished line is dropped.
TEST(Batch, ReadFailureKeepsTheLinesBeforeIt) {
  FakeStreams streams;
  streams.files["a"] = {{"1\n2\n3"}, {"", true, EIO}};
  streams.files["b"] = {{"4\n"}};
  EXPECT_EQ(run(streams, {"a", "b"}, hardware()), 2);
  EXPECT_EQ(streams.out.bytes_, "1\n2\n4\n");
  EXPECT_EQ(streams.err.bytes_, "degcalc: a: Input/output error\n");
}

// A failed write ends the batch with its message and status 2; a pipe whose reader has gone
// ends it silently with 141, as shells report a filter that SIGPIPE ended.
TEST(Batch, FailedOutputEndsTheBatch) {
  const struct {
    int error_number;
    int status;
    const char* message;
  } failures[] = {{EIO, 2, "degcalc: standard output: Input/output error\n"}, {EPIPE, 141, ""}};
  for (const auto& failure : failures) {
    FakeStreams streams;
    RecordingSink broken(nullptr, failure.error_number);
    struct Streams final : platform::ByteStreams {
      FakeStreams& fake;
      RecordingSink& out;
      Streams(FakeStreams& f, RecordingSink& o) : fake(f), out(o) {}
      std::unique_ptr<platform::ByteSource> open(std::string_view n, int& e) override { return fake.open(n, e); }
      platform::ByteSink& standard_output() override { return out; }
      platform::ByteSink& standard_error() override { return fake.err; }
    } with_broken_output(streams, broken);
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "45,30\n";
    streams.files["a"] = {{many}, {many}, {many}, {many}};
    streams.files["b"] = {{"1\n"}};
    const std::vector<std::string_view> files = {"a", "b"};
    EXPECT_EQ(run_batch(files, hardware(), with_broken_output), failure.status);
    EXPECT_EQ(streams.err.bytes_, failure.message);
    EXPECT_LT(std::count(streams.log.begin(), streams.log.end(), "read"), 4) << "it stopped reading";
  }
}

// A pipe fed line by line: every result is written before the batch waits for the next line.
TEST(Batch, OutputIsWrittenBeforeAReadThatWouldWait) {
  FakeStreams streams;
  streams.files["-"] = {{"1\n2\n", true}, {"3\n", false}, {"4\n", true}, {"5\n", false}};
  EXPECT_EQ(run(streams, {}, hardware()), 0);
  const Log expected = {"read", "write:1\n2\n", "read", "read", "write:3\n4\n", "read", "read", "write:5\n"};
  EXPECT_EQ(streams.log, expected);
}

// Input that is always there: output goes out in full blocks, not a write per line.
TEST(Batch, OutputGoesOutInLargeBlocks) {
  FakeStreams streams;
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "10,20,30\n";
  streams.files["-"] = {{input}};
  EXPECT_EQ(run(streams, {}, hardware()), 0);
  EXPECT_EQ(streams.out.bytes_.size(), 100000u * 9);
  EXPECT_LE(streams.out.writes_, 15) << "about 64 KiB a write";
}

}  // namespace
}  // namespace degcalc::batch
