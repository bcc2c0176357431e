// Files and the standard streams as byte streams, through the C run-time's descriptors in
// binary mode (main() sets the standard ones so at start), so that their failures come with an
// errno as on POSIX. A pipe that another program has put in no-wait mode (PIPE_NOWAIT, which
// the child inherits with the handle) is waited out as a blocking one would wait: no system
// call waits on such a pipe, so the wait is a retry after a millisecond's sleep.
#include "platform/windows/byte_streams.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/windows/system.hpp"

namespace degcalc::platform::windows {
namespace {

constexpr unsigned most_per_call = INT_MAX;  // the run-time's reads and writes take an int
constexpr DWORD retry_ms = 1;                // a no-wait pipe, empty or full, asked again after it

// The same file as standard output: the same file id, on the same volume where both volumes
// are known (wine leaves the volume of an inherited standard handle unknown, 0).
bool same_file_as_standard_output(int fd) {
  const HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const HANDLE output = reinterpret_cast<HANDLE>(_get_osfhandle(1));
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(input) != FILE_TYPE_DISK || GetFileType(output) != FILE_TYPE_DISK) return false;
  FILE_ID_INFO in{}, out{};
  if (!GetFileInformationByHandleEx(input, FileIdInfo, &in, sizeof in) ||
      !GetFileInformationByHandleEx(output, FileIdInfo, &out, sizeof out))
    return false;
  const bool volumes_known = in.VolumeSerialNumber != 0 && out.VolumeSerialNumber != 0;
  if (volumes_known && in.VolumeSerialNumber != out.VolumeSerialNumber) return false;
  return std::memcmp(&in.FileId, &out.FileId, sizeof in.FileId) == 0;
}

class DescriptorSource final : public ByteSource {
 public:
  DescriptorSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DescriptorSource() override {
    if (owned_) _close(fd_);
  }

  // A file never makes a reader wait; a pipe does while it holds nothing, a console while no
  // input waits. Where that cannot be told, the answer is "would wait": the caller then only
  // writes what it holds before it reads.
  bool ready() override {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (handle == INVALID_HANDLE_VALUE) return true;  // the read that follows fails
    switch (GetFileType(handle)) {
      case FILE_TYPE_DISK:
        return true;
      case FILE_TYPE_PIPE: {
        DWORD waiting = 0;
        return PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0;
      }
      case FILE_TYPE_CHAR: {
        DWORD mode = 0;  // the null device never waits
        return !GetConsoleMode(handle, &mode) || WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
      }
      default:
        return false;
    }
  }

  bool is_standard_output() override { return same_file_as_standard_output(fd_); }

  // A handle that cannot be read at all (a standard input closed at start: none, or one that
  // wine makes up) fails with EBADF, as a closed descriptor does on POSIX.
  // An empty no-wait pipe says "no data" (its writer gone says "broken pipe", the end).
  StreamResult read(std::uint8_t* into, std::size_t room) override {
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const int n = _read(fd_, into, static_cast<unsigned>(room < most_per_call ? room : most_per_call));
      if (n >= 0) return {static_cast<std::size_t>(n), 0};
      const DWORD system_error = GetLastError();
      if (system_error == ERROR_NO_DATA) {
        Sleep(retry_ms);
        continue;
      }
      if (system_error == ERROR_INVALID_HANDLE || system_error == ERROR_INVALID_FUNCTION) return {0, EBADF};
      return {0, errno};
    }
  }

 private:
  int fd_;
  bool owned_;
};

// A pipe whose reader has gone: the run-time says EINVAL or EPIPE; the caller is told EPIPE,
// as on POSIX.
bool reader_gone(DWORD system_error) {
  return system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
         system_error == ERROR_PIPE_NOT_CONNECTED;
}

// A pipe is written with WriteFile itself: in no-wait mode the run-time's write fails a write
// that went in only in part, and says nothing of the part. Such a pipe takes a write only when
// it fits: one that does not is tried in halves, and one byte that does not fit waits.
int write_pipe(HANDLE pipe, const std::uint8_t* bytes, std::size_t count) {
  DWORD piece = count < most_per_call ? static_cast<DWORD>(count) : most_per_call;
  while (count > 0) {
    piece = count < piece ? static_cast<DWORD>(count) : piece;
    DWORD put = 0;
    if (!WriteFile(pipe, bytes, piece, &put, nullptr)) {
      const DWORD system_error = GetLastError();
      return reader_gone(system_error) ? EPIPE : system_error == ERROR_INVALID_HANDLE ? EBADF : EIO;
    }
    if (put > 0) {
      bytes += put;
      count -= put;
      piece = piece < most_per_call / 2 ? 2 * piece : most_per_call;
    } else if (piece > 1) {
      piece /= 2;
    } else {
      Sleep(retry_ms);
    }
  }
  return 0;
}

class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  int write(const std::uint8_t* bytes, std::size_t count) override {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE) return write_pipe(handle, bytes, count);
    while (count > 0) {
      SetLastError(ERROR_SUCCESS);
      const int n = _write(fd_, bytes, static_cast<unsigned>(count < most_per_call ? count : most_per_call));
      if (n < 0) return reader_gone(GetLastError()) ? EPIPE : errno;
      if (n == 0) return EIO;
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
    return 0;
  }

 private:
  int fd_;
};

class ProcessStreams final : public ByteStreams {
 public:
  std::unique_ptr<ByteSource> open(std::string_view name, int& error_number) override {
    if (name == "-") return std::make_unique<DescriptorSource>(0, false);
    const std::string path(name);
    // The system refuses to open a directory as "access denied"; the user is told what it is.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error_number = EISDIR;
      return nullptr;
    }
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
      error_number = errno;
      return nullptr;
    }
    return std::make_unique<DescriptorSource>(fd, true);
  }
  ByteSink& standard_output() override { return output_; }
  ByteSink& standard_error() override { return errors_; }

 private:
  DescriptorSink output_{1};
  DescriptorSink errors_{2};
};

// The process's streams are made before main(), not at their first use: a function's static
// is guarded by a lock whose first use allocates, unchecked, in the threads library, so a
// report of memory that ran out would end in a fault of that library instead.
ProcessStreams process_streams;
DescriptorSource standard_input(0, false);

}  // namespace

ByteStreams& process_byte_streams() { return process_streams; }

ByteSource& process_standard_input() { return standard_input; }

}  // namespace degcalc::platform::windows
