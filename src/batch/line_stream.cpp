// The file modes' streaming loop: blocks in, lines converted in place, blocks out.
#include "batch/line_stream.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace degcalc::batch {
namespace {

constexpr std::size_t output_block = std::size_t(1) << 16;
constexpr std::string_view program_name = "degcalc";

// Output lines gathered into one block; a failed write stops all further output.
class OutputBlock {
 public:
  explicit OutputBlock(platform::ByteSink& sink) : sink_(sink), bytes_(output_block) {}
  // Room for `count` bytes; the block grows only for a line longer than itself.
  char* room(std::size_t count) {
    if (bytes_.size() - used_ < count) flush();
    if (bytes_.size() < count) bytes_.resize(count);
    return bytes_.data() + used_;
  }
  void commit(std::size_t count) { used_ += count; }
  bool pending() const { return used_ > 0; }
  void flush() {
    if (used_ > 0 && error_ == 0)
      error_ = sink_.write(reinterpret_cast<const std::uint8_t*>(bytes_.data()), used_);
    used_ = 0;
  }
  int error() const { return error_; }

 private:
  platform::ByteSink& sink_;
  std::vector<char> bytes_;
  std::size_t used_ = 0;
  int error_ = 0;
};

class Stream {
 public:
  Stream(LineConverter& converter, platform::ByteStreams& streams)
      : converter_(converter), streams_(streams), output_(streams.standard_output()),
        input_(input_block + 1) {}  // one more byte after a whole-block line

  void convert_file(std::string_view name) {
    int error_number = 0;
    std::unique_ptr<platform::ByteSource> source = streams_.open(name, error_number);
    if (!source) return unreadable(name, error_number);
    error_number = convert_source(*source);
    if (error_number != 0) unreadable(name, error_number);
  }

  bool output_failed() const { return output_.error() != 0; }

  int finish() {
    output_.flush();
    if (output_.error() != 0) unreadable("standard output", output_.error());
    return status_;
  }

 private:
  // Converts every line of the source; the errno of a read failure, or 0.
  int convert_source(platform::ByteSource& source) {
    std::uint8_t* const block = input_.data();
    std::size_t end = 0;          // bytes held, an unfinished line at the start
    bool too_long = false;        // in a line longer than the block: its rest is dropped
    for (;;) {
      std::size_t begin = 0;
      while (const void* found = std::memchr(block + begin, '\n', end - begin)) {
        const std::size_t line_end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - block);
        if (too_long) refuse_line();
        else convert(block + begin, line_end - begin);
        too_long = false;
        begin = line_end + 1;
      }
      if (output_failed()) return 0;
      std::memmove(block, block + begin, end - begin);
      end -= begin;
      if (end == input_block) {
        too_long = true;
        end = 0;
      }
      if (output_.pending() && !source.ready()) output_.flush();
      const platform::StreamResult read = source.read(block + end, input_block - end);
      if (read.error_number != 0) return read.error_number;
      if (read.count == 0) break;
      end += read.count;
    }
    if (too_long) refuse_line();
    else if (end > 0) convert(block, end);  // a last line without its end
    return 0;
  }

  // The line ends before its LF (or CR LF).
  void convert(std::uint8_t* line, std::size_t length) {
    const bool crlf = length > 0 && line[length - 1] == '\r';
    if (crlf) --length;
    record(converter_.convert(line, length, crlf, output_.room(converter_.longest_output(length))));
  }

  void refuse_line() { record(converter_.too_long(output_.room(converter_.longest_output(0)))); }

  void record(const LineOutcome& outcome) {
    output_.commit(outcome.length);
    if (outcome.failed) status_ = std::max(status_, batch_line_failed);
  }

  void unreadable(std::string_view name, int error_number) {
    output_.flush();  // the results so far come before the message
    std::string message(program_name);
    message.append(": ").append(name).append(": ").append(std::strerror(error_number)).append("\n");
    streams_.standard_error().write(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    status_ = std::max(status_, batch_file_unreadable);
  }

  LineConverter& converter_;
  platform::ByteStreams& streams_;
  OutputBlock output_;
  std::vector<std::uint8_t> input_;
  int status_ = batch_all_converted;
};

}  // namespace

int stream_lines(std::span<const std::string_view> files, LineConverter& converter, platform::ByteStreams& streams) {
  static constexpr std::string_view standard_input[] = {"-"};
  if (files.empty()) files = standard_input;
  Stream stream(converter, streams);
  for (const std::string_view name : files) {
    stream.convert_file(name);
    if (stream.output_failed()) break;
  }
  return stream.finish();
}

}  // namespace degcalc::batch
