// Files and standard descriptors as byte streams, with every call retried on EINTR and
// EAGAIN waited out.
#include "platform/posix/byte_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/system_calls.hpp"

namespace degcalc::platform::posix {
namespace {

// The same file as standard output when that is a regular file: the same device and inode.
bool same_file_as_standard_output(int fd) {
  struct stat input {}, output {};
  return ::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && ::fstat(fd, &input) == 0 &&
         input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

class DescriptorSource final : public ByteSource {
 public:
  DescriptorSource(int fd, bool owned) : fd_(fd), owned_(owned) {
    struct stat status {};
    // A regular file never makes a reader wait: no poll is needed before each read.
    always_ready_ = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (always_ready_) {
      const off_t position = ::lseek(fd, 0, SEEK_CUR);
      if (position >= 0 && position < status.st_size) bytes_left_ = static_cast<std::uint64_t>(status.st_size - position);
    }
  }
  ~DescriptorSource() override {
    if (owned_) ::close(fd_);
  }

  bool ready() override {
    if (always_ready_) return true;
    pollfd p{fd_, POLLIN, 0};
    return retry_on_interrupt([&] { return ::poll(&p, 1, 0); }) != 0;  // a failure shows in the read
  }

  std::uint64_t regular_bytes_left() override { return bytes_left_; }

  StreamResult read(std::uint8_t* into, std::size_t room) override { return read_some(fd_, into, room); }

  bool is_standard_output() override { return same_file_as_standard_output(fd_); }

 private:
  int fd_;
  bool owned_;
  bool always_ready_ = false;
  std::uint64_t bytes_left_ = 0;
};

class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  int write(const std::uint8_t* bytes, std::size_t count) override {
    return write_all(fd_, reinterpret_cast<const char*>(bytes), count);
  }

 private:
  int fd_;
};

class ProcessStreams final : public ByteStreams {
 public:
  std::unique_ptr<ByteSource> open(std::string_view name, int& error_number) override {
    if (name == "-") return std::make_unique<DescriptorSource>(STDIN_FILENO, false);
    const std::string path(name);
    const int fd = retry_on_interrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
      error_number = errno;
      return nullptr;
    }
    return std::make_unique<DescriptorSource>(fd, true);
  }
  ByteSink& standard_output() override { return output_; }
  ByteSink& standard_error() override { return errors_; }

 private:
  DescriptorSink output_{STDOUT_FILENO};
  DescriptorSink errors_{STDERR_FILENO};
};

}  // namespace

ByteStreams& process_byte_streams() {
  static ProcessStreams streams;
  return streams;
}

}  // namespace degcalc::platform::posix
