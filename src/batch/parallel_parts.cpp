// The parts of a large file: a ring of parts, the workers that convert them, the cuts.
#include "batch/parallel_parts.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/line_cut.hpp"

namespace degcalc::batch {
namespace {

// The input of one part: long enough that a converting thread seldom asks for the next, short
// enough that the last parts of a file end close together.
constexpr std::size_t part_bytes = std::size_t(1) << 18;
static_assert(part_bytes > held_bytes, "a part holds the longest line and more");

// The output of one part: its lines' results in order, and whether one failed. The bytes keep
// their room from use to use of the part.
struct PartOutput {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0, capacity = 0;
  bool failed = false;
  bool out_of_memory = false;

  char* room(std::size_t count) {
    if (capacity - size < count) {
      const std::size_t grown = std::max(2 * capacity, size + count);
      auto larger = std::make_unique_for_overwrite<char[]>(grown);
      if (size > 0) std::memcpy(larger.get(), bytes.get(), size);  // a first line has no bytes before it
      bytes = std::move(larger);
      capacity = grown;
    }
    return bytes.get() + size;
  }
  void add(const LineOutcome& outcome) {
    size += outcome.length;
    failed = failed || outcome.failed;
  }
};

// A part of the file: its bytes, its complete lines [begin, complete), the tail after them
// that the next part begins with, and its output. The reading thread fills and cuts it, one
// worker converts it. Each part has cache lines of its own, as each worker writes its own.
struct alignas(64) Part {
  std::unique_ptr<std::uint8_t[]> bytes = std::make_unique_for_overwrite<std::uint8_t[]>(part_bytes + 1);
  std::size_t held = 0;
  std::size_t begin = 0, complete = 0;
  std::size_t carried = 0;    // bytes from `complete` on that the next part begins with
  bool refuse_first = false;  // the end of a line too long to hold comes first
  bool refuse_last = false;   // the file ends in a line too long to hold
  PartOutput output;
  bool converted = false;  // under the ring's lock
};

void refuse(LineConverter& converter, PartOutput& output) {
  output.add(converter.too_long(output.room(converter.longest_output(0))));
}

// Converts the part's lines; each ends with an LF, except a last line at the end of the file,
// which has the spare byte after it. Runs on a worker, so memory that runs out is recorded.
void convert_part(LineConverter& converter, Part& part) noexcept {
  PartOutput& output = part.output;
  output.size = 0;
  output.failed = output.out_of_memory = false;
  try {
    if (part.refuse_first) refuse(converter, output);
    std::uint8_t* line = part.bytes.get() + part.begin;
    std::uint8_t* const end = part.bytes.get() + part.complete;
    const std::size_t run_room = converter.longest_output(0);
    while (line < end) {
      const LineRun run = converter.convert_run(line, end, output.room(run_room), output.capacity - output.size);
      output.size += run.written;
      line += run.consumed;
      if (run.consumed != 0) continue;
      auto* line_end = static_cast<std::uint8_t*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
      if (!line_end) line_end = end;
      const auto length = static_cast<std::size_t>(line_end - line);
      output.add(convert_line_of(converter, line, length, output.room(converter.longest_output(length))));
      line = line_end + 1;
    }
    if (part.refuse_last) refuse(converter, output);
  } catch (const std::bad_alloc&) {
    output.out_of_memory = true;
  }
}

// The parts, numbered in file order from 0 (part n lives in slot n mod the ring's size), and
// the workers that take them in that order. Destroying the ring stops the workers after the
// parts they hold and waits for them.
class Ring {
 public:
  Ring(LineConverter& converter, unsigned jobs) : converter_(converter), parts_(2 * std::size_t(jobs) + 2) {
    workers_.reserve(jobs);
    for (unsigned i = 0; i < jobs; ++i) {
      try {
        workers_.emplace_back(&Ring::work, this);
      } catch (const std::system_error&) {  // no more threads to be had: fewer workers
        break;
      }
    }
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_waiting_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  std::size_t size() const { return parts_.size(); }
  Part& part(std::size_t number) { return parts_[number % parts_.size()]; }

  // Part `number`, the one after the last handed out, is ready to be converted.
  void hand_out(std::size_t number) {
    if (workers_.empty()) {
      convert_part(converter_, part(number));
      part(number).converted = true;
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      part(number).converted = false;
      handed_out_ = number + 1;
    }
    work_waiting_.notify_one();
  }

  // Waits until part `number` has been converted.
  void await(std::size_t number) {
    std::unique_lock lock(mutex_);
    awaited_ = number;
    part_converted_.wait(lock, [&] { return part(number).converted; });
    awaited_ = nobody_awaited;
  }

 private:
  static constexpr std::size_t nobody_awaited = std::numeric_limits<std::size_t>::max();

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_waiting_.wait(lock, [&] { return stopping_ || taken_ < handed_out_; });
      if (stopping_) return;
      const std::size_t number = taken_++;
      lock.unlock();
      convert_part(converter_, part(number));
      lock.lock();
      part(number).converted = true;
      if (number == awaited_) part_converted_.notify_one();
    }
  }

  LineConverter& converter_;
  std::vector<Part> parts_;
  std::mutex mutex_;
  std::condition_variable work_waiting_, part_converted_;
  std::size_t handed_out_ = 0, taken_ = 0;
  std::size_t awaited_ = nobody_awaited;
  bool stopping_ = false;
  std::vector<std::thread> workers_;  // last: started after everything they use
};

// Finds the part's complete lines (all of them at the end of the file, but not after a failed
// read) and the unfinished tail that moves on; `skipping` carries a line too long to hold from
// part to part, its bytes dropped up to its LF, where it is refused.
void cut(Part& part, bool& skipping, bool at_end, bool read_failed) {
  const std::uint8_t* bytes = part.bytes.get();
  part.begin = 0;
  part.refuse_first = part.refuse_last = false;
  part.carried = 0;
  if (skipping) {
    const void* found = std::memchr(bytes, '\n', part.held);
    if (!found) {
      part.begin = part.complete = part.held;  // all of it dropped
      part.refuse_last = at_end && !read_failed;
      return;
    }
    part.begin = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes) + 1;
    part.refuse_first = true;
    skipping = false;
  }
  part.complete = part.held;
  if (!at_end || read_failed) {
    const std::uint8_t* last = last_line_feed(bytes + part.begin, part.held - part.begin);
    part.complete = last ? static_cast<std::size_t>(last - bytes) + 1 : part.begin;
  }
  const std::size_t tail = part.held - part.complete;
  skipping = tail >= held_bytes;
  part.refuse_last = skipping && at_end && !read_failed;
  part.carried = skipping || at_end ? 0 : tail;
}

// Fills part `number` with the tail of the part before and the next bytes of the source, and
// cuts it. Sets `at_end` at the end of the source or when a read fails (with its errno).
void fill(Ring& ring, std::size_t number, platform::ByteSource& source, bool& skipping, bool& at_end,
          int& read_error) {
  Part& part = ring.part(number);
  part.held = 0;
  if (number > 0) {  // the part before is still in the ring, and its tail is not converted
    const Part& before = ring.part(number - 1);
    std::memcpy(part.bytes.get(), before.bytes.get() + before.complete, before.carried);
    part.held = before.carried;
  }
  while (part.held < part_bytes) {
    const platform::StreamResult read = source.read(part.bytes.get() + part.held, part_bytes - part.held);
    part.held += read.count;
    if (read.error_number != 0 || read.count == 0) {
      at_end = true;
      read_error = read.error_number;
      break;
    }
  }
  cut(part, skipping, at_end, read_error != 0);
}

}  // namespace

PartsOutcome convert_in_parts(LineConverter& converter, platform::ByteSource& source, PartsSink& sink,
                              unsigned jobs) {
  PartsOutcome outcome;
  Ring ring(converter, jobs);
  std::size_t filled = 0, written = 0;
  bool at_end = false, skipping = false;
  while (!sink.failed()) {
    for (; !at_end && filled - written < ring.size(); ++filled) {
      fill(ring, filled, source, skipping, at_end, outcome.read_error);
      ring.hand_out(filled);
    }
    if (written == filled) break;
    ring.await(written);
    const PartOutput& output = ring.part(written++).output;
    if (output.out_of_memory) throw std::bad_alloc();
    sink.write(output.bytes.get(), output.size);
    outcome.line_failed = outcome.line_failed || output.failed;
  }
  return outcome;
}

}  // namespace degcalc::batch
