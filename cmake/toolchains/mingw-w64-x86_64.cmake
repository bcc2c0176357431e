# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64).
# The -posix compiler variant: its libstdc++ has std::mutex and std::thread, which the test
# framework needs; the win32-threads variant lacks them. Everything is linked statically,
# so degcalc.exe and the test programs need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

include(${CMAKE_CURRENT_LIST_DIR}/static_cross.cmake)

# Tests run under wine; `wine wineboot -i` makes its prefix once beforehand.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
