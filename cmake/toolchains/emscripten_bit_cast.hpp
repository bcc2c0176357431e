// std::bit_cast for libc++ 13 (emscripten 3.1.6), which has the compiler builtin but not the
// library function; included ahead of every C++ source of the web build.
#pragma once
#include <version>
#if defined(__cplusplus) && !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
