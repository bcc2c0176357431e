// The batch loop with the platform's byte streams replaced: lines to results, the error
// lines, line ends, files that cannot be read, and when output goes out.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_run.hpp"

namespace degcalc::batch {
namespace {

// What the batch did with its streams, in order: "read", "write:<bytes>".
using Log = std::vector<std::string>;

// The parts of a large file are read and written from two threads at once.
void note(Log& log, std::string entry) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  log.push_back(std::move(entry));
}

struct Piece {
  std::string bytes;
  bool ready = true;  // there before the batch asks; otherwise a read would wait for it
  int error_number = 0;  // instead of the bytes, a read fails with this
};

class ScriptedSource final : public platform::ByteSource {
 public:
  ScriptedSource(std::deque<Piece> pieces, Log& log, std::uint64_t regular_size = 0, std::size_t* largest_read = nullptr,
                 std::size_t* bytes_read = nullptr)
      : pieces_(std::move(pieces)), log_(log), regular_size_(regular_size), largest_read_(largest_read),
        bytes_read_(bytes_read) {}
  bool ready() override { return pieces_.empty() || pieces_.front().ready; }
  std::uint64_t regular_bytes_left() override { return regular_size_; }
  platform::StreamResult read(std::uint8_t* into, std::size_t room) override {
    note(log_, "read");
    if (largest_read_) *largest_read_ = std::max(*largest_read_, room);
    if (pieces_.empty()) return {0, 0};
    Piece& piece = pieces_.front();
    if (piece.error_number != 0) return {0, piece.error_number};
    const std::size_t n = std::min(room, piece.bytes.size());
    std::copy_n(piece.bytes.begin(), n, into);
    piece.bytes.erase(0, n);
    if (bytes_read_) *bytes_read_ += n;
    if (piece.bytes.empty()) pieces_.pop_front();
    return {n, 0};
  }

 private:
  std::deque<Piece> pieces_;
  Log& log_;
  std::uint64_t regular_size_;
  std::size_t* largest_read_;
  std::size_t* bytes_read_;
};

class RecordingSink final : public platform::ByteSink {
 public:
  // With an error number, the writes fail once `accepted` bytes have been written; the write
  // that reaches that many writes its first bytes and fails, as at a file-size limit.
  RecordingSink(Log* log, int error_number = 0, std::size_t accepted = 0)
      : log_(log), error_number_(error_number), accepted_(accepted) {}
  int write(const std::uint8_t* bytes, std::size_t count) override {
    if (error_number_ != 0 && bytes_.size() + count >= accepted_) {
      bytes_.append(reinterpret_cast<const char*>(bytes), std::min(count, accepted_ - bytes_.size()));
      return error_number_;
    }
    const std::string text(reinterpret_cast<const char*>(bytes), count);
    bytes_ += text;
    ++writes_;
    if (log_) note(*log_, "write:" + text);
    return 0;
  }
  std::string bytes_;
  int writes_ = 0;

 private:
  Log* log_;
  int error_number_;
  std::size_t accepted_;
};

class FakeStreams final : public platform::ByteStreams {
 public:
  std::map<std::string, std::deque<Piece>> files;
  bool regular = false;  // the files are regular files of their pieces' size
  std::size_t largest_read = 0;
  std::size_t bytes_read = 0;  // of all files
  Log log;
  RecordingSink out{&log};
  RecordingSink err{nullptr};

  std::unique_ptr<platform::ByteSource> open(std::string_view name, int& error_number) override {
    const auto file = files.find(std::string(name));
    if (file == files.end()) {
      error_number = ENOENT;
      return nullptr;
    }
    std::uint64_t size = 0;
    for (const Piece& piece : file->second) size += piece.bytes.size();
    return std::make_unique<ScriptedSource>(file->second, log, regular ? size : 0, &largest_read,
                                            &bytes_read);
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
    // Lines of plain fields, which a run of lines converts at once (BatchLineAmongOthers).
    {"SevenDigitFields", "1234567,.123456,1.234567", "1234567"},
    {"NegativeFields", "-45,-30,-15.5", "-45.50431"},
    {"LeadingZeros", "045,000030,0.5", "45.50014"},
    {"PointsAtEitherEnd", "45.,.5,5.", "45.00972"},
    {"ZeroResult", "0,0,0", "0"},
    {"MinusZeroFields", "-0,-0,-0", "0"},
    {"ResultInExponentForm", "0,0,30", "8.333334E-03"},
    {"ResultBeyondTheQuickDigits", "9999999,9999999,9999999", "1.016944E+07"},
    {"CarriesToTheNextDegree", "89,59,59.999", "90"},
    {"FormulaNextToASingleMidpoint", "75,38,45.737", "75.64604"},
    {"EightDigits", "12345678", "1.234568E+07"},
    {"CommonFieldsThenCarriageReturn", "10,20,30.125\r", "10.3417"},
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

// The same line with other lines after it, where the loop converts runs of lines at once
// (a line near the end of the input goes line by line).
class BatchLineAmongOthers : public BatchLine {};

TEST_P(BatchLineAmongOthers, GivesItsResultLine) {
  const auto& [c, unit] = GetParam();
  FakeStreams streams;
  std::string after, results;
  for (int i = 0; i < 20; ++i) after += "1,30\n", results += "1.5\n";
  streams.files["-"] = {{"2\n" + c.line + "\n" + after}};
  const int status = run(streams, {}, unit.arithmetic());
  EXPECT_EQ(streams.out.bytes_, "2\n" + c.output + "\n" + results);
  EXPECT_EQ(status, c.output.starts_with("ERROR: ") ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, BatchLineAmongOthers,
                         testing::Combine(testing::ValuesIn(line_cases), testing::ValuesIn(units)),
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

// A large regular file in parts on several threads: the same output, messages and status as
// one job, wherever the windows' cuts fall: lines too long to hold across them, CR LF, a last
// line without its end, a read that fails part way, output that cannot be written.
struct JobsRun {
  std::string output, errors;
  int status = -1;
  std::size_t largest_read = 0, bytes_read = 0;
};

// `output_error`: the writes fail with it after `accepted` bytes.
JobsRun run_in_jobs(const std::deque<Piece>& pieces, unsigned jobs, int output_error = 0, std::size_t accepted = 0) {
  FakeStreams streams;
  streams.regular = true;
  streams.files["a"] = pieces;
  streams.files["b"] = {{"1,30\n"}};
  RecordingSink broken(nullptr, output_error, accepted);
  struct Streams final : platform::ByteStreams {
    FakeStreams& fake;
    platform::ByteSink& out;
    Streams(FakeStreams& f, platform::ByteSink& o) : fake(f), out(o) {}
    std::unique_ptr<platform::ByteSource> open(std::string_view n, int& e) override { return fake.open(n, e); }
    platform::ByteSink& standard_output() override { return out; }
    platform::ByteSink& standard_error() override { return fake.err; }
  } streams_used(streams, output_error != 0 ? static_cast<platform::ByteSink&>(broken) : streams.out);
  const std::vector<std::string_view> files = {"a", "missing", "b"};
  JobsRun result;
  result.status = run_batch(files, hardware(), streams_used, jobs);
  result.output = output_error != 0 ? broken.bytes_ : streams.out.bytes_;
  result.errors = streams.err.bytes_;
  result.largest_read = streams.largest_read;
  result.bytes_read = streams.bytes_read;
  return result;
}

// `size` bytes of angles and error lines, with the given lines put in at every `every` lines.
std::string large_input(const std::vector<std::string>& inserted, int every, std::size_t size = std::size_t(6) << 20) {
  std::string input;
  const char* lines[] = {"45,30\n", "10,20,30.125\r\n", "abc\n", "1E39\n", "\n", "-0.5,59,59.999\n"};
  for (int i = 0; input.size() < size; ++i) {
    input += lines[i % 6];
    if (i % every == every - 1) input += inserted[static_cast<std::size_t>(i / every) % inserted.size()];
  }
  return input;
}

// The input cut into reads of the given size.
std::deque<Piece> pieces_of(const std::string& input, std::size_t size) {
  std::deque<Piece> pieces;
  for (std::size_t at = 0; at < input.size(); at += size) pieces.push_back({input.substr(at, size)});
  return pieces;
}

TEST(BatchJobs, ALargeRegularFileGivesWhatOneJobGives) {
  const std::size_t longest = 1 << 16;
  const std::vector<std::string> long_lines = {
      std::string(longest, '1') + "\r\n",         // the longest line that is held
      std::string(longest + 1, '2') + "\n",        // one byte too long
      std::string(3 << 20, '3') + "\n",            // longer than a window of two parts
      std::string(longest - 1, '4') + "5\n"};
  const struct {
    const char* name;
    std::string input;
  } inputs[] = {
      {"short lines", large_input({"7,7,7\n"}, 1000)},
      {"long lines across the cuts", large_input(long_lines, 20011)},
      {"a last line without its end", large_input({"8\n"}, 5000) + "12,30"},
      {"a last line too long to hold", large_input({"8\n"}, 5000) + std::string(longest + 7, '9')},
  };
  for (const auto& [name, input] : inputs) {
    for (const std::size_t read_size : {std::size_t(1) << 20, std::size_t(100003)}) {
      const JobsRun one = run_in_jobs(pieces_of(input, read_size), 1);
      EXPECT_EQ(one.status, 2) << name;  // a line failed, and "missing" cannot be read
      for (const unsigned jobs : {2u, 3u, 8u}) {
        const JobsRun many = run_in_jobs(pieces_of(input, read_size), jobs);
        EXPECT_GT(many.largest_read, longest) << name << ": the file is read in windows, not blocks";
        EXPECT_TRUE(many.output == one.output) << name << ", " << jobs << " jobs, reads of " << read_size;
        EXPECT_EQ(many.errors, one.errors) << name << ", " << jobs << " jobs";
        EXPECT_EQ(many.status, one.status) << name << ", " << jobs << " jobs";
      }
    }
  }
}

TEST(BatchJobs, AReadFailureKeepsTheLinesBeforeItAsWithOneJob) {
  std::deque<Piece> pieces = pieces_of(large_input({"7\n"}, 100), 1 << 20);
  pieces.insert(pieces.begin() + 3, {"12,3", true, 0});  // an unfinished line is dropped
  pieces.insert(pieces.begin() + 4, {"", true, EIO});
  const JobsRun one = run_in_jobs(pieces, 1), many = run_in_jobs(pieces, 4);
  EXPECT_TRUE(many.output == one.output);
  EXPECT_EQ(many.errors, one.errors);
  EXPECT_EQ(many.errors.substr(0, 31), "degcalc: a: Input/output error\n");
  EXPECT_EQ(many.status, 2);
}

TEST(BatchJobs, OutputThatCannotBeWrittenEndsTheRunAsWithOneJob) {
  const std::deque<Piece> pieces = pieces_of(large_input({"7\n"}, 100), 1 << 20);
  for (const int error_number : {EIO, EPIPE}) {
    const JobsRun one = run_in_jobs(pieces, 1, error_number), many = run_in_jobs(pieces, 4, error_number);
    EXPECT_EQ(many.errors, one.errors);
    EXPECT_EQ(many.status, one.status);
  }
}

// A write that fails after some output, while the parts after it are being converted: the
// bytes before it in order, the message and status of one job, and the rest of the file left
// unread (the file is longer than the parts read ahead of the writes on eight jobs).
TEST(BatchJobs, OutputFailingPartWayEndsTheRunAsWithOneJob) {
  const std::string input = large_input({"7\n"}, 100, std::size_t(32) << 20);
  const std::string whole = run_in_jobs(pieces_of(input, 1 << 20), 1).output;
  for (const std::size_t accepted : {std::size_t(1), std::size_t(300001), std::size_t(2) << 20}) {
    for (const int error_number : {EFBIG, EPIPE}) {
      const JobsRun one = run_in_jobs(pieces_of(input, 1 << 20), 1, error_number, accepted);
      for (const unsigned jobs : {2u, 3u, 8u}) {
        const JobsRun many = run_in_jobs(pieces_of(input, 1 << 20), jobs, error_number, accepted);
        const std::string where = std::to_string(jobs) + " jobs, " + std::to_string(accepted) + " bytes accepted";
        EXPECT_TRUE(many.output == whole.substr(0, accepted)) << where;
        EXPECT_EQ(many.errors, one.errors) << where;
        EXPECT_EQ(many.status, one.status) << where;
        EXPECT_LT(many.bytes_read, input.size()) << where << ": reading stops with the output";
      }
    }
  }
}

// A small file and a pipe stay in the block loop, whatever the jobs.
TEST(BatchJobs, ASmallFileIsReadInBlocks) {
  FakeStreams streams;
  streams.regular = true;
  streams.files["-"] = {{large_input({"7\n"}, 100).substr(0, 1 << 20)}};
  EXPECT_EQ(run_batch({}, hardware(), streams, 8), 1);
  EXPECT_LE(streams.largest_read, std::size_t(1 << 16) + 2);
}

}  // namespace
}  // namespace degcalc::batch
