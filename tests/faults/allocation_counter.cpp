// The counting allocator: the C allocator's entry points forward to glibc's own, and
// operator new goes through them, so each allocation is counted once, wherever it starts.
#include "allocation_counter.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace degcalc::faults::allocations {
namespace {

constexpr int kept_sites = 16;
constexpr int frames_per_site = 12;

struct Site {
  void* frames[frames_per_site];
  int depth = 0;
  std::size_t size = 0;
};

bool armed = false;
bool inside = false;  // the stack capture may itself allocate; that is not counted
long total = 0;
Site site_list[kept_sites];
int site_count = 0;

void note(std::size_t size) {
  if (!armed || inside) return;
  inside = true;
  ++total;
  if (site_count < kept_sites) {
    Site& s = site_list[site_count++];
    s.size = size;
    s.depth = ::backtrace(s.frames, frames_per_site);
  }
  inside = false;
}

// backtrace() loads its unwinder on first use, which allocates: do it before anything counts.
const bool unwinder_ready = [] {
  void* frame[2];
  return ::backtrace(frame, 2) > 0;
}();

std::string symbol(void* address) {
  char** names = ::backtrace_symbols(&address, 1);
  std::string name = names ? names[0] : "?";
  std::free(names);
  // "binary(mangled+0x12) [0x...]": demangle the part between ( and +.
  const auto open = name.find('('), plus = name.find('+', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name.substr(open + 1, plus - open - 1).c_str(), nullptr, nullptr, &status);
    if (status == 0 && plain) name = plain;
    std::free(plain);
  }
  return name;
}

// The frame of the allocating call: past this file's own frames and operator new.
bool from_exception(const Site& s) {
  for (int i = 1; i < s.depth && i < 6; ++i)
    if (symbol(s.frames[i]).find("__cxa_allocate_exception") != std::string::npos) return true;
  return false;
}

// The frames that say where: the allocator's own frames (this file, operator new, the
// string and vector internals) are left out, up to four of the callers after them.
std::string where(const Site& s) {
  static const char* const plumbing[] = {"malloc", "operator new", "allocate", "_M_create", "_M_mutate",
                                         "_M_realloc", "_M_append", "_M_construct", "reserve", "(+0x"};
  std::string text;
  int shown = 0;
  for (int f = 1; f < s.depth && shown < 4; ++f) {
    const std::string name = symbol(s.frames[f]);
    bool skip = shown == 0;
    if (skip) {
      skip = false;
      for (const char* p : plumbing) skip |= name.find(p) != std::string::npos;
    }
    if (skip) continue;
    text += shown++ ? " <- " : "";
    text += name.substr(0, name.find('('));
  }
  return text;
}

}  // namespace

void arm() {
  (void)unwinder_ready;
  total = 0;
  site_count = 0;
  armed = true;
}

void disarm() { armed = false; }

Tally tally() {
  Tally t;
  t.total = total;
  for (int i = 0; i < site_count; ++i) t.exception_objects += from_exception(site_list[i]) ? 1 : 0;
  return t;
}

std::string sites() {
  std::string text;
  std::vector<std::pair<std::string, int>> seen;  // each call stack once, with its count
  for (int i = 0; i < site_count; ++i) {
    const std::string at = where(site_list[i]) + " (" + std::to_string(site_list[i].size) + " bytes)";
    auto found = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == at; });
    if (found == seen.end()) seen.push_back({at, 1});
    else ++found->second;
  }
  for (const auto& [at, count] : seen) text += "  " + std::to_string(count) + " x " + at + "\n";
  if (total > site_count) text += "  ... and " + std::to_string(total - site_count) + " more\n";
  return text;
}

}  // namespace degcalc::faults::allocations

using degcalc::faults::allocations::note;

extern "C" {
void* malloc(std::size_t size) {
  note(size);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  note(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* old, std::size_t size) {
  note(size);
  return __libc_realloc(old, size);
}
void free(void* p) { __libc_free(p); }
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  note(size);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  note(size);
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : ENOMEM;
}
}

namespace {
void* allocate(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  void* p = nullptr;
  if (posix_memalign(&p, static_cast<std::size_t>(alignment), size ? size : 1) == 0) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
