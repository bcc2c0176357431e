// A heap of a fixed size for a Windows program's own allocations, linked into a copy of the
// program: malloc (and so operator new and the C++ run-time's exception objects) fails once
// the bytes in use would pass DEGCALC_HEAP_LIMIT, and memory freed is there again, as under a
// job's memory limit, which wine accepts but does not keep. Without the variable there is no
// limit. The limit counts from main() on (linked with --wrap=main): the run-times' own start
// before it does not check what it gets (the threads library's once-objects, the C
// run-time's copy of the arguments), as the C library that starts a POSIX program does not.
// The blocks themselves come from the C run-time's own malloc, so that everything the
// run-time frees or reallocates stays its own.
//
// DEGCALC_HEAP_RECORDS names a file that gets, from main() on, one line for each time the
// bytes in use pass their most so far: the figures in use then, counted from main(). The
// limit one below such a figure fails that very allocation and none before it; no other
// allocation can be the first to fail under any limit.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

using Malloc = void*(__cdecl*)(std::size_t);
using Free = void(__cdecl*)(void*);
using Realloc = void*(__cdecl*)(void*, std::size_t);
using Size = std::size_t(__cdecl*)(void*);

struct RunTime {
  Malloc malloc;
  Free free;
  Realloc realloc;
  Size size;
  std::size_t limit;
  HANDLE records;
};

RunTime functions;  // constant-initialized: no constructor, no guard (whose lock allocates)
std::atomic<bool> found{false};

// Looked up at the first call, which comes before the C++ run-time's own start-up and before
// any thread: nothing here allocates, so the limit holds from the very first block.
const RunTime& run_time() {
  if (found.load(std::memory_order_acquire)) return functions;
  const HMODULE crt = GetModuleHandleA("msvcrt.dll");
  auto find = [crt](const char* name) { return reinterpret_cast<void*>(GetProcAddress(crt, name)); };
  char text[32] = "";
  const DWORD length = GetEnvironmentVariableA("DEGCALC_HEAP_LIMIT", text, sizeof text);
  char path[MAX_PATH] = "";
  const DWORD path_length = GetEnvironmentVariableA("DEGCALC_HEAP_RECORDS", path, sizeof path);
  const HANDLE records = path_length > 0 && path_length < sizeof path
                             ? CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)
                             : INVALID_HANDLE_VALUE;
  functions = RunTime{reinterpret_cast<Malloc>(find("malloc")), reinterpret_cast<Free>(find("free")),
                      reinterpret_cast<Realloc>(find("realloc")), reinterpret_cast<Size>(find("_msize")),
                      length > 0 && length < sizeof text ? std::strtoull(text, nullptr, 10) : SIZE_MAX, records};
  found.store(true, std::memory_order_release);
  return functions;
}

std::atomic<std::size_t> in_use{0};
std::size_t limit = SIZE_MAX;  // what is in use when main() begins, and the limit from there on
std::size_t at_main = 0;       // in use when main() began
std::atomic<std::size_t> most{0};
std::atomic<bool> in_main{false};

// A new most in use since main(), as a line of the records file.
void record(std::size_t now) {
  if (!in_main.load() || run_time().records == INVALID_HANDLE_VALUE) return;
  std::size_t before = most.load();
  do {
    if (now <= before) return;
  } while (!most.compare_exchange_weak(before, now));
  char line[32];
  int length = 0;
  char digits[24];
  int count = 0;
  for (std::size_t figure = now - at_main; count == 0 || figure > 0; figure /= 10) digits[count++] = char('0' + figure % 10);
  while (count > 0) line[length++] = digits[--count];
  line[length++] = '\n';
  DWORD written = 0;
  WriteFile(run_time().records, line, static_cast<DWORD>(length), &written, nullptr);
}

bool room_for(std::size_t more) {
  std::size_t now = in_use.load();
  do {
    if (more > limit || now > limit - more) return false;
  } while (!in_use.compare_exchange_weak(now, now + more));
  record(now + more);
  return true;
}

void given_back(std::size_t bytes) {
  std::size_t now = in_use.load();
  while (!in_use.compare_exchange_weak(now, now > bytes ? now - bytes : 0)) {
  }
}

}  // namespace

extern "C" {

void* __cdecl malloc(std::size_t bytes) {
  if (!room_for(bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* block = run_time().malloc(bytes);
  if (!block) given_back(bytes);
  return block;
}

void __cdecl free(void* block) {
  if (!block) return;
  given_back(run_time().size(block));
  run_time().free(block);
}

void* __cdecl calloc(std::size_t count, std::size_t each) {
  if (each != 0 && count > SIZE_MAX / each) {
    errno = ENOMEM;
    return nullptr;
  }
  void* block = malloc(count * each);
  if (block) std::memset(block, 0, count * each);
  return block;
}

void* __cdecl realloc(void* block, std::size_t bytes) {
  if (!block) return malloc(bytes);
  const std::size_t old_size = run_time().size(block);
  if (bytes > old_size && !room_for(bytes - old_size)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* moved = run_time().realloc(block, bytes);
  if (!moved) {
    if (bytes > old_size) given_back(bytes - old_size);
    return nullptr;
  }
  if (bytes < old_size) given_back(old_size - bytes);
  return moved;
}

int __real_main(int argc, char** argv, char** environment);

int __wrap_main(int argc, char** argv, char** environment) {
  const std::size_t allowed = run_time().limit;
  at_main = in_use.load();
  most.store(at_main);
  limit = allowed > SIZE_MAX - at_main ? SIZE_MAX : at_main + allowed;
  in_main.store(true);
  return __real_main(argc, argv, environment);
}

}  // extern "C"
