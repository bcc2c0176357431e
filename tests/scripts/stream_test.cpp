// A gigabyte through the batch mode from a pipe: every line answered, and the largest
// resident size no more than 4 MiB above that of a 64 MiB run, so memory stays the same
// whatever the input's size. By 64 MiB an allocator or a sanitizer has taken what it keeps
// (the address sanitizer's fake stacks for use after return fill some 5 MiB over the first
// few megabytes, and stay so); a mere 16 bytes kept per line would be 11 MiB more here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

// One repeat of the stream: a plain line, a number spread over 4000 inner blanks, a refused
// line; and what the batch writes for them.
const std::string unit_in = "45,30\n1" + std::string(4000, ' ') + "2\r\nx\n";
const std::string unit_out = "45.5\n12\nERROR: Redo from start\n";

struct StreamRun {
  std::uint64_t output_bytes = 0;
  bool output_as_expected = true;
  int status = -1;
  long max_resident_kib = 0;
};

// The program reads `repeats` units from a pipe fed by a writer process; the test reads its
// output as it comes and checks it against the repeated unit.
StreamRun stream_through(std::uint64_t repeats) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
  const pid_t program = ::fork();
  if (program == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    char* argv[] = {const_cast<char*>(DEGCALC_BINARY), const_cast<char*>("--batch"), nullptr};
    ::execv(DEGCALC_BINARY, argv);
    ::_exit(127);
  }
  const pid_t writer = ::fork();
  if (writer == 0) {
    std::string block;
    while (block.size() < (1u << 20)) block += unit_in;
    const std::uint64_t per_block = block.size() / unit_in.size();
    for (std::uint64_t left = repeats; left > 0;) {
      const std::uint64_t units = std::min(left, per_block);
      const std::size_t length = units * unit_in.size();
      for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(in[1], block.data() + done, length - done);
        if (n <= 0) ::_exit(1);
        done += static_cast<std::size_t>(n);
      }
      left -= units;
    }
    ::_exit(0);
  }
  ::close(in[0]);
  ::close(in[1]);
  ::close(out[1]);
  StreamRun run;
  char buffer[1 << 16];
  std::uint64_t at = 0;  // position in the repeated unit
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != unit_out[at % unit_out.size()]) run.output_as_expected = false;
      ++at;
    }
  }
  run.output_bytes = at;
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(program, &status, 0, &usage);
  ::waitpid(writer, nullptr, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.max_resident_kib = usage.ru_maxrss;
  return run;
}

TEST(Stream, GigabyteInTheMemoryOf64MiB) {
  const std::uint64_t small_repeats = (std::uint64_t(64) << 20) / unit_in.size();
  const StreamRun small = stream_through(small_repeats);
  ASSERT_EQ(small.status, 1);
  ASSERT_EQ(small.output_bytes, small_repeats * unit_out.size());
  const std::uint64_t repeats = (std::uint64_t(1) << 30) / unit_in.size();
  const StreamRun large = stream_through(repeats);
  EXPECT_EQ(large.status, 1);
  EXPECT_EQ(large.output_bytes, repeats * unit_out.size());
  EXPECT_TRUE(large.output_as_expected);
  EXPECT_LE(large.max_resident_kib, small.max_resident_kib + 4096)
      << "64 MiB: " << small.max_resident_kib << " KiB, a gigabyte: " << large.max_resident_kib << " KiB";
}

}  // namespace
