// What the project uses of C++20's library that libc++ 13 (emscripten 3.1.6) lacks, written
// over what it has; included ahead of every C++ source of the web build.
#pragma once
#include <version>
#if defined(__cplusplus)
#include <memory>
#include <type_traits>
namespace std {
#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif
#if !defined(__cpp_lib_smart_ptr_for_overwrite)
// Default-initialised elements, as the standard one gives them.
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}
template <class T>
  requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}
#endif
}  // namespace std
#endif
