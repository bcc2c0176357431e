// The coordinate line converters in the file modes' streaming loop: whole lines, or the
// listed fields of delimited lines with their refusals reported on standard error.
#include "geo/geo_run.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "batch/line_stream.hpp"
#include "geo/common_coordinates.hpp"
#include "geo/coordinate_line.hpp"
#include "geo/field_line.hpp"

namespace degcalc::geo {
namespace {

constexpr std::string_view too_long_line = "ERROR: line longer than 65536 bytes\n";
// The message spells the limit out as text, so a change of the block size stops the build until
// the text follows.
static_assert(batch::input_block == 65536);

// Keeps references to the options and the arithmetic, so both must outlive it. Its conversion
// stores nothing from one line to the next, which is what lets lines_independent return true.
class CoordinateLines : public batch::LineConverter {
 public:
  CoordinateLines(const GeoOptions& options, const numbers::Arithmetic& arithmetic)
      : options_(options), arithmetic_(arithmetic) {}
  std::size_t longest_output(std::size_t) const override { return longest_coordinate_line; }
  batch::LineOutcome convert(std::uint8_t* line, std::size_t length, bool crlf, char* out) override {
    const CoordinateOutcome outcome = convert_coordinates(arithmetic_, options_, text(line, length), end(crlf), out);
    return {outcome.length, outcome.failed};
  }
  batch::LineOutcome too_long(char* out) override {
    std::memcpy(out, too_long_line.data(), too_long_line.size());
    return {too_long_line.size(), true};
  }
  // Decimal degrees only: --to-dms's lines all go one by one.
  batch::LineRun convert_run(const std::uint8_t* begin, const std::uint8_t* end, char* out,
                             std::size_t room) override {
    return convert_common_coordinates(arithmetic_, options_.places_or_default(), begin, end, out, room);
  }
  bool converts_runs() const override { return !options_.to_dms; }
  bool lines_independent() const override { return true; }

 protected:
  // A view of the caller's bytes without a copy, good only while that buffer is.
  static std::string_view text(const std::uint8_t* line, std::size_t length) {
    return {reinterpret_cast<const char*>(line), length};
  }
  static std::string_view end(bool crlf) { return crlf ? "\r\n" : "\n"; }

  const GeoOptions& options_;
  const numbers::Arithmetic& arithmetic_;
};

// A field that cannot be read: "degcalc: FILE:LINE: field N: reason" on standard error, after
// its line.
class FieldLines final : public CoordinateLines, private FieldReport {
 public:
  FieldLines(const GeoOptions& options, const numbers::Arithmetic& arithmetic)
      : CoordinateLines(options, arithmetic) {}
  // The bound grows with the line, but too_long may write its message instead, so the room is
  // never less than that message needs.
  std::size_t longest_output(std::size_t length) const override {
    return std::max(longest_field_line(length), too_long_line.size());
  }
  // The inherited convert_run would read whole lines as coordinates and pass by the line count and
  // the header kept here.
  bool converts_runs() const override { return false; }
  bool lines_independent() const override { return false; }  // line numbers and messages
  // Starts the count and the header's kinds afresh, so that one file's column names do not give
  // letters to the next file's fields.
  void begin_file(std::string_view name) override {
    file_ = name == "-" ? "standard input" : std::string(name);
    line_number_ = 0;
    kinds_.clear();
  }
  batch::LineOutcome convert(std::uint8_t* line, std::size_t length, bool crlf, char* out) override {
    ++line_number_;
    messages_.clear();
    if (line_number_ == 1 && is_header(options_, text(line, length))) kinds_ = header_kinds(options_, text(line, length));
    const CoordinateOutcome outcome =
        convert_fields(arithmetic_, options_, text(line, length), end(crlf), line_number_ == 1, out, *this, kinds_);
    return {outcome.length, outcome.failed};
  }
  batch::LineOutcome too_long(char* out) override {
    ++line_number_;
    messages_.clear();
    return CoordinateLines::too_long(out);
  }
  // The view points into messages_, which the next convert or too_long clears, so it must be used
  // before then.
  std::string_view take_messages() override { return messages_; }

 private:
  // Called by convert_fields while convert runs, after the line has been counted. Two refused
  // fields in one line add two messages, in field order.
  void refused(std::size_t field, std::string_view reason) override {
    messages_.append("degcalc: ").append(file_).append(":").append(std::to_string(line_number_));
    messages_.append(": field ").append(std::to_string(field)).append(": ").append(reason).append("\n");
  }

  std::string messages_;
  std::string file_;
  std::vector<AngleKind> kinds_;  // that the file's header names
  std::size_t line_number_ = 0;
};

}  // namespace

int run_geo(std::span<const std::string_view> files, const GeoOptions& options,
            const numbers::Arithmetic& arithmetic, platform::ByteStreams& streams, unsigned jobs) {
  // Listed fields choose the converter that keeps state per file; it lives on this stack frame
  // until stream_lines returns.
  if (!options.fields.empty()) {
    FieldLines lines(options, arithmetic);
    return batch::stream_lines(files, lines, streams, jobs);
  }
  CoordinateLines lines(options, arithmetic);
  return batch::stream_lines(files, lines, streams, jobs);
}

}  // namespace degcalc::geo
