// The Windows API as this backend includes it: the lean headers without the min and max
// macros, the C run-time's descriptor calls, and the handle checks every part makes.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

namespace degcalc::platform::windows {

inline bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A console handle (not a file or pipe), and its mode as found.
inline bool is_console(HANDLE handle, DWORD& mode) {
  return usable(handle) && GetConsoleMode(handle, &mode) != 0;
}
inline bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return is_console(handle, mode);
}

}  // namespace degcalc::platform::windows
