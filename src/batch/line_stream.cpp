// The file modes' streaming loop: blocks in, lines converted in place, blocks out.
#include "batch/line_stream.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "batch/line_cut.hpp"
#include "batch/parallel_parts.hpp"

namespace degcalc::batch {
namespace {

constexpr std::size_t output_block = std::size_t(1) << 16;
constexpr std::string_view program_name = "degcalc";
constexpr std::string_view out_of_memory_message = "degcalc: Out of memory\n";
// The error number of an input that is standard output's own file.
constexpr int error_input_is_output = -1;

void write_text(platform::ByteSink& sink, std::string_view text) {
  sink.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string_view reason(int error_number) {
  if (error_number == error_input_is_output) return "input file is output file";
  return std::strerror(error_number);
}

// Output lines gathered into one block; a failed write stops all further output.
class OutputBlock final : public PartsSink {
 public:
  explicit OutputBlock(platform::ByteSink& sink) : sink_(sink), bytes_(output_block) {}
  // Room for `count` bytes; the block grows only for a line longer than itself.
  char* room(std::size_t count) {
    if (bytes_.size() - used_ < count) flush();
    if (bytes_.size() < count) bytes_.resize(count);
    return bytes_.data() + used_;
  }
  std::size_t room_left() const { return bytes_.size() - used_; }
  void commit(std::size_t count) { used_ += count; }
  // Bytes written after what is pending, without copying them into the block.
  void write(const char* bytes, std::size_t count) override {
    flush();
    if (count > 0 && error_ == 0) error_ = sink_.write(reinterpret_cast<const std::uint8_t*>(bytes), count);
  }
  bool pending() const { return used_ > 0; }
  void flush() {
    if (used_ > 0 && error_ == 0)
      error_ = sink_.write(reinterpret_cast<const std::uint8_t*>(bytes_.data()), used_);
    used_ = 0;
  }
  int error() const { return error_; }
  bool failed() const override { return error_ != 0; }

 private:
  platform::ByteSink& sink_;
  std::vector<char> bytes_;
  std::size_t used_ = 0;
  int error_ = 0;
};

class Stream {
 public:
  Stream(LineConverter& converter, platform::ByteStreams& streams, unsigned jobs)
      : converter_(converter), streams_(streams), output_(streams.standard_output()),
        input_(held_bytes + 1),  // one more byte after a line that fills them
        jobs_(jobs), runs_(converter.converts_runs()) {}

  void convert_file(std::string_view name) {
    int error_number = 0;
    std::unique_ptr<platform::ByteSource> source = streams_.open(name, error_number);
    if (!source) return unreadable(name, error_number);
    if (source->is_standard_output()) return unreadable(name, error_input_is_output);
    converter_.begin_file(name);
    const bool in_parts =
        jobs_ > 1 && converter_.lines_independent() && source->regular_bytes_left() >= parallel_threshold;
    error_number = in_parts ? convert_parts(*source) : convert_source(*source);
    if (error_number != 0) unreadable(name, error_number);
  }

  bool output_failed() const { return output_.error() != 0; }

  int finish() {
    output_.flush();
    if (output_.error() != 0) return output_failure_status(streams_, output_.error());
    return status_;
  }

  int out_of_memory() {
    output_.flush();  // the results so far
    return out_of_memory_status(streams_);
  }

 private:
  // Converts every line of the source; the errno of a read failure, or 0.
  int convert_source(platform::ByteSource& source) {
    std::uint8_t* const block = input_.data();
    std::size_t end = 0;          // bytes held, an unfinished line at the start
    bool too_long = false;        // in a line longer than the block: its rest is dropped
    for (;;) {
      std::size_t begin = 0;
      for (;;) {
        if (runs_ && !too_long) begin += convert_run(block + begin, block + end);
        const void* found = std::memchr(block + begin, '\n', end - begin);
        if (!found) break;
        const std::size_t line_end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - block);
        if (too_long) refuse_line();
        else convert(block + begin, line_end - begin);
        too_long = false;
        begin = line_end + 1;
      }
      if (output_failed()) return 0;
      std::memmove(block, block + begin, end - begin);
      end -= begin;
      if (end == held_bytes) {
        too_long = true;
        end = 0;
      }
      if (output_.pending() && !source.ready()) output_.flush();
      const platform::StreamResult read = source.read(block + end, held_bytes - end);
      if (read.error_number != 0) return read.error_number;
      if (read.count == 0) break;
      end += read.count;
    }
    if (too_long) refuse_line();
    else if (end > 0) convert(block, end);  // a last line without its end
    return 0;
  }

  // The lines at the start of [begin, end) that the converter takes at once; the bytes used.
  std::size_t convert_run(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::size_t run_room = converter_.longest_output(0);
    std::size_t used = 0;
    for (;;) {
      char* const out = output_.room(run_room);
      const LineRun run = converter_.convert_run(begin + used, end, out, output_.room_left());
      output_.commit(run.written);
      used += run.consumed;
      if (run.consumed == 0) return used;
    }
  }

  // The line ends before its LF (or CR LF).
  void convert(std::uint8_t* line, std::size_t length) {
    record(convert_line_of(converter_, line, length, output_.room(converter_.longest_output(length))));
  }

  // A large regular file in parts on the jobs' threads.
  int convert_parts(platform::ByteSource& source) {
    const PartsOutcome outcome = convert_in_parts(converter_, source, output_, jobs_);
    if (outcome.line_failed) status_ = std::max(status_, batch_line_failed);
    return outcome.read_error;
  }

  void refuse_line() { record(converter_.too_long(output_.room(converter_.longest_output(0)))); }

  void record(const LineOutcome& outcome) {
    output_.commit(outcome.length);
    if (!outcome.failed) return;
    status_ = std::max(status_, batch_line_failed);
    const std::string_view messages = converter_.take_messages();
    if (messages.empty()) return;
    output_.flush();  // the lines so far come before the messages
    streams_.standard_error().write(reinterpret_cast<const std::uint8_t*>(messages.data()), messages.size());
  }

  void unreadable(std::string_view name, int error_number) {
    output_.flush();  // the results so far come before the message
    report_failure(streams_, name, error_number);
    status_ = std::max(status_, batch_file_unreadable);
  }

  LineConverter& converter_;
  platform::ByteStreams& streams_;
  OutputBlock output_;
  std::vector<std::uint8_t> input_;
  unsigned jobs_;
  bool runs_;  // the converter takes runs of lines
  int status_ = batch_all_converted;
};

}  // namespace

void report_failure(platform::ByteStreams& streams, std::string_view name, int error_number) {
  std::string message(program_name);
  message.append(": ").append(name).append(": ").append(reason(error_number)).append("\n");
  write_text(streams.standard_error(), message);
}

int output_failure_status(platform::ByteStreams& streams, int error_number) {
  if (error_number == EPIPE) return output_closed;  // silent, as filters end
  report_failure(streams, "standard output", error_number);
  return batch_file_unreadable;
}

int out_of_memory_status(platform::ByteStreams& streams) {
  write_text(streams.standard_error(), out_of_memory_message);
  return batch_out_of_memory;
}

// The processors this process may run on: on Linux its CPU mask (taskset, a container's
// share), elsewhere all of the machine's.
unsigned machine_jobs() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&allowed), 1));
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

int stream_lines(std::span<const std::string_view> files, LineConverter& converter, platform::ByteStreams& streams,
                 unsigned jobs) {
  static constexpr std::string_view standard_input[] = {"-"};
  if (files.empty()) files = standard_input;
  std::unique_ptr<Stream> stream;
  try {
    stream = std::make_unique<Stream>(converter, streams, jobs == 0 ? machine_jobs() : jobs);
  } catch (const std::bad_alloc&) {
    return out_of_memory_status(streams);
  }
  try {
    for (const std::string_view name : files) {
      stream->convert_file(name);
      if (stream->output_failed()) break;
    }
    return stream->finish();
  } catch (const std::bad_alloc&) {
    return stream->out_of_memory();
  }
}

}  // namespace degcalc::batch
