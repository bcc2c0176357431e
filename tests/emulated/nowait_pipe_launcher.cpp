// A Windows program that starts another with pipes in no-wait mode as its standard input and
// output, as another program sharing them may leave them: every read of an empty pipe and
// every write that does not fit then returns at once. Feeds this program's standard input to
// the child after a pause, in small pieces with pauses between them, and reads the child's
// output slowly after a pause, so that the child meets an empty input and a full output; copies
// the output to standard output and exits with the child's status.
//   nowait_pipe_launcher [--nowait-input] [--nowait-output] PROGRAM [ARGUMENT...]
// PROGRAM may be a Unix path (under wine); the arguments must hold no quotes. Status 120 when
// the launch itself fails.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD pipe_size = 4096;     // what each pipe holds: the child fills it at once
constexpr std::size_t feed_piece = 1500;
constexpr DWORD pause_ms = 100;       // before the feeding and the reading start
constexpr DWORD feed_pause_ms = 3;
constexpr std::size_t read_piece = 256;  // a millisecond: slower than the child writes

int fail(const char* what) {
  std::fprintf(stderr, "nowait_pipe_launcher: %s failed (error %lu)\n", what, GetLastError());
  return 120;
}

// A Unix path as the Windows path that wine gives it; any other path as it stands.
std::string windows_path(const char* path) {
  using Converter = WCHAR*(CDECL*)(const char*);
  const auto convert = reinterpret_cast<Converter>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (path[0] != '/' || !convert) return path;
  WCHAR* wide = convert(path);
  if (!wide) return path;
  char narrow[MAX_PATH * 4];
  WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, wide);
  return narrow;
}

std::string all_of_standard_input() {
  std::string input;
  char block[1 << 16];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), block, sizeof block, &got, nullptr) && got > 0)
    input.append(block, got);
  return input;
}

bool make_nowait(HANDLE end) {
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  return SetNamedPipeHandleState(end, &mode, nullptr, nullptr) != 0;
}

struct Feed {
  HANDLE pipe;
  std::string bytes;
};

// The feeding end stays blocking: each piece goes in whole, then a pause.
DWORD WINAPI feed_slowly(void* argument) {
  Feed& feed = *static_cast<Feed*>(argument);
  Sleep(pause_ms);
  for (std::size_t at = 0; at < feed.bytes.size(); at += feed_piece) {
    const DWORD count = static_cast<DWORD>(std::min(feed_piece, feed.bytes.size() - at));
    DWORD put = 0;
    if (!WriteFile(feed.pipe, feed.bytes.data() + at, count, &put, nullptr)) break;
    Sleep(feed_pause_ms);
  }
  CloseHandle(feed.pipe);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool nowait_input = false, nowait_output = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
    if (std::strcmp(argv[first], "--nowait-input") == 0) nowait_input = true;
    else if (std::strcmp(argv[first], "--nowait-output") == 0) nowait_output = true;
    else break;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: nowait_pipe_launcher [--nowait-input] [--nowait-output] PROGRAM [ARGUMENT...]\n");
    return 120;
  }
  std::string command;
  for (int i = first; i < argc; ++i) {
    command += i == first ? "\"" : " \"";
    command += i == first ? windows_path(argv[i]) : argv[i];
    command += '"';
  }

  Feed feed{nullptr, all_of_standard_input()};
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE child_input = nullptr, child_output = nullptr, output = nullptr;
  if (!CreatePipe(&child_input, &feed.pipe, &inherited, pipe_size)) return fail("CreatePipe");
  if (!CreatePipe(&output, &child_output, &inherited, pipe_size)) return fail("CreatePipe");
  SetHandleInformation(feed.pipe, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  if (nowait_input && !make_nowait(child_input)) return fail("SetNamedPipeHandleState");
  if (nowait_output && !make_nowait(child_output)) return fail("SetNamedPipeHandleState");

  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = child_input;
  start.hStdOutput = child_output;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  // Wine on a busy machine now and then fails to start a process (internal error) before any
  // of it runs: such a start is tried again.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    if (!started) Sleep(200);
  }
  if (!started) return fail("CreateProcess");
  CloseHandle(child_input);
  CloseHandle(child_output);

  HANDLE feeder = CreateThread(nullptr, 0, feed_slowly, &feed, 0, nullptr);
  if (!feeder) return fail("CreateThread");
  Sleep(pause_ms);
  char block[read_piece];
  DWORD got = 0;
  const HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (ReadFile(output, block, sizeof block, &got, nullptr) && got > 0) {
    DWORD put = 0;
    WriteFile(standard_output, block, got, &put, nullptr);
    Sleep(1);
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  WaitForSingleObject(feeder, INFINITE);
  DWORD status = 120;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
