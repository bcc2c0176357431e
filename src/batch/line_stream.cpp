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
#include <system_error>
#include <thread>
#include <vector>

namespace degcalc::batch {
namespace {

// The last LF of `count` bytes, or nullptr: memrchr is a GNU extension that the Windows
// run-time lacks. The search runs back over one partial line only.
const std::uint8_t* last_line_feed(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = count; i > 0; --i)
    if (bytes[i - 1] == '\n') return bytes + i - 1;
  return nullptr;
}

// The bytes held: the longest line with its CR LF. Held this full without an LF, a line is
// longer than the longest.
constexpr std::size_t held_bytes = input_block + 2;
constexpr std::size_t output_block = std::size_t(1) << 16;
// A window of the parts' conversion holds this much input per job.
constexpr std::size_t part_bytes = std::size_t(1) << 19;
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
  // Bytes written after what is pending, without copying them into the block.
  void write_through(const char* bytes, std::size_t count) {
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

 private:
  platform::ByteSink& sink_;
  std::vector<char> bytes_;
  std::size_t used_ = 0;
  int error_ = 0;
};

// A line of `length` bytes before its LF, as the streaming loop converts it: without the CR
// of a CR LF, refused when the rest is longer than the longest line.
LineOutcome convert_line_of(LineConverter& converter, std::uint8_t* line, std::size_t length, char* out) {
  const bool crlf = length > 0 && line[length - 1] == '\r';
  if (crlf) --length;
  if (length > input_block) return converter.too_long(out);
  return converter.convert(line, length, crlf, out);
}

// The output of one part of a window: its lines' results in order, and whether one failed.
// The bytes keep their room from window to window. Each part has cache lines of its own,
// since its thread updates it on every line.
struct alignas(64) PartOutput {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0, capacity = 0;
  bool failed = false;
  bool out_of_memory = false;

  char* room(std::size_t count) {
    if (capacity - size < count) {
      const std::size_t grown = std::max(2 * capacity, size + count);
      auto larger = std::make_unique_for_overwrite<char[]>(grown);
      if (size > 0) std::memcpy(larger.get(), bytes.get(), size);  // a first part has no bytes yet
      bytes = std::move(larger);
      capacity = grown;
    }
    return bytes.get() + size;
  }
};

// Converts the lines of [begin, end); each ends with an LF, except a last line at the end of
// the file, which has a spare byte after it. Runs on a thread of its own, so memory that runs
// out is recorded, not thrown.
void convert_part(LineConverter& converter, std::uint8_t* begin, std::uint8_t* end, PartOutput& part) noexcept {
  try {
    while (begin < end) {
      auto* line_end = static_cast<std::uint8_t*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
      if (!line_end) line_end = end;
      const auto length = static_cast<std::size_t>(line_end - begin);
      const LineOutcome outcome = convert_line_of(converter, begin, length, part.room(converter.longest_output(length)));
      part.size += outcome.length;
      part.failed = part.failed || outcome.failed;
      begin = line_end + 1;
    }
  } catch (const std::bad_alloc&) {
    part.out_of_memory = true;
  }
}

class Stream {
 public:
  Stream(LineConverter& converter, platform::ByteStreams& streams, unsigned jobs)
      : converter_(converter), streams_(streams), output_(streams.standard_output()),
        input_(held_bytes + 1), jobs_(jobs) {}  // one more byte after a line that fills them

  void convert_file(std::string_view name) {
    int error_number = 0;
    std::unique_ptr<platform::ByteSource> source = streams_.open(name, error_number);
    if (!source) return unreadable(name, error_number);
    if (source->is_standard_output()) return unreadable(name, error_input_is_output);
    converter_.begin_file(name);
    const bool in_parts =
        jobs_ > 1 && converter_.lines_independent() && source->regular_bytes_left() >= parallel_threshold;
    error_number = in_parts ? convert_in_parts(*source) : convert_source(*source);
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

  // The line ends before its LF (or CR LF).
  void convert(std::uint8_t* line, std::size_t length) {
    record(convert_line_of(converter_, line, length, output_.room(converter_.longest_output(length))));
  }

  // A large regular file, a window of jobs parts at a time: each window is cut at line ends
  // and its parts converted on threads of their own, while this thread writes the outputs of
  // the window before, in order, and reads the next. An unfinished line moves to the next
  // window; one that outgrows the held bytes is dropped up to its LF and refused there, as the
  // block loop does. The same lines, results, errors and status as convert_source, in memory
  // bounded by two windows and their outputs.
  int convert_in_parts(platform::ByteSource& source) {
    Window windows[2] = {Window(jobs_), Window(jobs_)};
    Window* converting = nullptr;  // the window whose parts are being converted
    Window* current = &windows[0];
    bool skipping = false;  // in a line too long to hold, until its LF
    for (bool at_end = false; !at_end;) {
      int read_error = 0;
      while (current->held < current->room() && !at_end) {
        const platform::StreamResult read = source.read(current->bytes.data() + current->held, current->room() - current->held);
        read_error = read.error_number;
        at_end = read.error_number != 0 || read.count == 0;
        current->held += read.count;
      }
      const std::size_t tail = cut_window(*current, skipping, at_end, read_error != 0);
      finish(converting);
      start(*current);
      write_outputs(converting);
      Window& next = current == &windows[0] ? windows[1] : windows[0];
      next.held = 0;
      if (!skipping) {
        std::memcpy(next.bytes.data(), current->bytes.data() + current->complete, tail);
        next.held = tail;
      }
      converting = current;
      current = &next;
      if (read_error != 0 || output_failed()) {
        finish(converting);
        write_outputs(converting);
        return read_error;
      }
    }
    finish(converting);
    write_outputs(converting);
    return 0;
  }

  // A window's input, where its complete lines begin and end, and its parts' outputs.
  struct Window {
    explicit Window(std::size_t jobs) : bytes(jobs * part_bytes + 1), parts(jobs) {}  // a spare byte after a last line
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { finish(this); }  // memory that ran out leaves no thread running
    std::size_t room() const { return bytes.size() - 1; }
    std::vector<std::uint8_t> bytes;
    std::size_t held = 0;
    std::size_t begin = 0, complete = 0;
    bool refuse_first = false;  // the end of a line too long to hold comes first
    bool refuse_last = false;   // the file ends in a line too long to hold
    std::vector<PartOutput> parts;
    std::vector<std::thread> workers;
  };

  // Finds the window's complete lines (all of them at the end of the file, but not after a
  // failed read) and the unfinished tail that moves on; `skipping` carries a line too long to
  // hold from window to window. Returns the tail's length.
  std::size_t cut_window(Window& window, bool& skipping, bool at_end, bool read_failed) const {
    const std::uint8_t* bytes = window.bytes.data();
    window.begin = 0;
    window.refuse_first = window.refuse_last = false;
    if (skipping) {
      const void* found = std::memchr(bytes, '\n', window.held);
      if (!found) {
        window.begin = window.complete = window.held;  // all of it dropped
        window.refuse_last = at_end && !read_failed;
        return 0;
      }
      window.begin = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes) + 1;
      window.refuse_first = true;
      skipping = false;
    }
    window.complete = window.held;
    if (!at_end || read_failed) {
      const void* last = last_line_feed(bytes + window.begin, window.held - window.begin);
      window.complete = last ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(last) - bytes) + 1 : window.begin;
    }
    const std::size_t tail = window.held - window.complete;
    skipping = tail >= held_bytes;
    window.refuse_last = skipping && at_end && !read_failed;
    return skipping ? 0 : tail;
  }

  // Cuts the window's lines into jobs parts, each after the first LF from its even share, and
  // starts a thread on each that holds lines.
  void start(Window& window) {
    std::uint8_t* const begin = window.bytes.data() + window.begin;
    std::uint8_t* const end = window.bytes.data() + window.complete;
    std::uint8_t* from = begin;
    const std::size_t count = window.parts.size();
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* to = end;
      if (i + 1 < count) {
        std::uint8_t* share = std::max(from, begin + static_cast<std::size_t>(end - begin) * (i + 1) / count);
        auto* found = static_cast<std::uint8_t*>(std::memchr(share, '\n', static_cast<std::size_t>(end - share)));
        to = found ? found + 1 : end;
      }
      PartOutput& part = window.parts[i];
      part.size = 0;
      part.failed = part.out_of_memory = false;
      if (from != to) {
        try {
          window.workers.emplace_back(convert_part, std::ref(converter_), from, to, std::ref(part));
        } catch (const std::system_error&) {  // no thread to be had: this one does the part
          convert_part(converter_, from, to, part);
        }
      }
      from = to;
    }
  }

  static void finish(Window* window) {
    if (!window) return;
    for (std::thread& worker : window->workers) worker.join();
    window->workers.clear();
  }

  // The window's results in order, after its threads have finished.
  void write_outputs(Window* window) {
    if (!window) return;
    if (window->refuse_first) refuse_line();
    for (const PartOutput& part : window->parts) {
      if (part.out_of_memory) throw std::bad_alloc();
      output_.write_through(part.bytes.get(), part.size);
      if (part.failed) status_ = std::max(status_, batch_line_failed);
    }
    if (window->refuse_last) refuse_line();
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
  std::size_t jobs_;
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
