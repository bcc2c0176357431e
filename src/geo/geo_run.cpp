// The coordinate line converter in the file modes' streaming loop.
#include "geo/geo_run.hpp"

#include <cstring>

#include "batch/line_stream.hpp"
#include "geo/coordinate_line.hpp"

namespace degcalc::geo {
namespace {

constexpr std::string_view too_long_line = "ERROR: line longer than 65536 bytes\n";
static_assert(batch::input_block == 65536);

class CoordinateLines final : public batch::LineConverter {
 public:
  CoordinateLines(const GeoOptions& options, const numbers::Arithmetic& arithmetic)
      : options_(options), arithmetic_(arithmetic) {}
  std::size_t longest_output(std::size_t) const override { return longest_coordinate_line; }
  batch::LineOutcome convert(std::uint8_t* line, std::size_t length, bool crlf, char* out) override {
    const CoordinateOutcome outcome = convert_coordinates(
        arithmetic_, options_, {reinterpret_cast<const char*>(line), length}, crlf ? "\r\n" : "\n", out);
    return {outcome.length, outcome.failed};
  }
  batch::LineOutcome too_long(char* out) override {
    std::memcpy(out, too_long_line.data(), too_long_line.size());
    return {too_long_line.size(), true};
  }

 private:
  const GeoOptions& options_;
  const numbers::Arithmetic& arithmetic_;
};

}  // namespace

int run_geo(std::span<const std::string_view> files, const GeoOptions& options,
            const numbers::Arithmetic& arithmetic, platform::ByteStreams& streams) {
  CoordinateLines lines(options, arithmetic);
  return batch::stream_lines(files, lines, streams);
}

}  // namespace degcalc::geo
