// The parts of a large file: a ring of parts, the threads that share them, the cuts.
#include "batch/parallel_parts.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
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
// The ring's slots for each job: the room the others have to go on while the part at the head
// waits for a thread that a busy machine has preempted or given half a core. Two were too few
// on eight cores under load; eight gained nothing more and cost more memory.
constexpr std::size_t parts_per_job = 4;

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
// that the next part begins with, and its output. The thread at the input fills and cuts it, one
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
    const bool runs = converter.converts_runs();
    while (line < end) {
      if (runs) {
        const LineRun run = converter.convert_run(line, end, output.room(run_room), output.capacity - output.size);
        output.size += run.written;
        line += run.consumed;
        if (run.consumed != 0) continue;
      }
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

// Fills the part with the tail of the part before (nullptr for the first) and the next bytes
// of the source, and cuts it. Sets `at_end` at the end of the source or when a read fails
// (with its errno).
void fill(Part& part, const Part* before, platform::ByteSource& source, bool& skipping, bool& at_end,
          int& read_error) {
  part.held = 0;
  if (before) {  // its tail is not converted, so it may be read while the part is
    std::memcpy(part.bytes.get(), before->bytes.get() + before->complete, before->carried);
    part.held = before->carried;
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

// The parts, numbered in file order from 0 (part n lives in slot n mod the ring's size), and
// the threads that share the work: each converts the next part filled; one at a time fills
// the free slots from the input, and one at a time writes the converted parts in order, each
// whichever thread finds that work waiting. So no thread stands idle while a part waits for
// it, no extra thread competes with those converting, and a write that is slow to return
// holds up neither the input nor the conversions while the ring has room.
class Conversion {
 public:
  Conversion(LineConverter& converter, platform::ByteSource& source, PartsSink& sink, unsigned jobs)
      : converter_(converter), source_(source), sink_(sink), parts_(parts_per_job * std::size_t(jobs) + 2),
        jobs_(jobs) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() {  // memory that ran out leaves no thread running
    stop();
    for (std::thread& thread : others_) thread.join();
  }

  // Converts the whole source on this thread and up to jobs - 1 others.
  PartsOutcome run() {
    others_.reserve(jobs_ - 1);
    for (unsigned i = 1; i < jobs_; ++i) {
      try {
        others_.emplace_back(&Conversion::work, this);
      } catch (const std::system_error&) {  // no more threads to be had: fewer jobs
        break;
      }
    }
    work();
    for (std::thread& thread : others_) thread.join();
    others_.clear();
    if (out_of_memory_) throw std::bad_alloc();
    return outcome_;
  }

 private:
  Part& part(std::size_t number) { return parts_[number % parts_.size()]; }

  // Under the lock, as every member below but the input's and the output's own state.
  bool finished() const { return stopped_ || (at_end_ && written_ == filled_); }
  bool can_write() { return !writing_ && written_ < filled_ && part(written_).converted; }
  bool can_fill() const { return !filling_ && !at_end_ && filled_ - written_ < parts_.size(); }

  // A fill first while no part waits to be converted, then a write, then the next part.
  void work() {
    std::unique_lock lock(mutex_);
    while (!finished()) {
      if (can_fill() && (taken_ == filled_ || !can_write())) {
        fill_next(lock);
      } else if (can_write()) {
        write_next(lock);
      } else if (taken_ < filled_) {
        const std::size_t number = taken_++;
        lock.unlock();
        convert_part(converter_, part(number));
        lock.lock();
        part(number).converted = true;
      } else {
        changed_.wait(lock);
      }
    }
    changed_.notify_all();  // the others end too
  }

  // The lock is let go around the reads and writes.
  void write_next(std::unique_lock<std::mutex>& lock) {
    const PartOutput& output = part(written_).output;
    if (output.out_of_memory) {
      out_of_memory_ = stopped_ = true;
      return;
    }
    writing_ = true;
    lock.unlock();
    sink_.write(output.bytes.get(), output.size);
    lock.lock();
    writing_ = false;
    outcome_.line_failed = outcome_.line_failed || output.failed;
    ++written_;
    if (sink_.failed()) stopped_ = true;  // nothing more is read
    changed_.notify_one();  // a slot is free, and the next part may wait to be written
  }

  void fill_next(std::unique_lock<std::mutex>& lock) {
    const std::size_t number = filled_;
    Part& next = part(number);
    const Part* before = number > 0 ? &part(number - 1) : nullptr;
    filling_ = true;
    lock.unlock();
    bool at_end = false;
    fill(next, before, source_, skipping_, at_end, outcome_.read_error);
    lock.lock();
    filling_ = false;
    next.converted = false;
    ++filled_;
    at_end_ = at_end;
    changed_.notify_one();
  }

  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

  LineConverter& converter_;
  platform::ByteSource& source_;
  PartsSink& sink_;
  std::vector<Part> parts_;
  unsigned jobs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0, taken_ = 0, written_ = 0;
  bool at_end_ = false;
  bool stopped_ = false;  // after a failed write or memory that ran out
  bool out_of_memory_ = false;
  bool filling_ = false, writing_ = false;
  bool skipping_ = false;  // the input's own: in a line too long to hold
  PartsOutcome outcome_;   // its read_error the input's own
  std::vector<std::thread> others_;
};

}  // namespace

PartsOutcome convert_in_parts(LineConverter& converter, platform::ByteSource& source, PartsSink& sink,
                              unsigned jobs) {
  Conversion conversion(converter, source, sink, jobs);
  return conversion.run();
}

}  // namespace degcalc::batch
