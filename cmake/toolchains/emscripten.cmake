# WebAssembly with Debian's emscripten (package emscripten): the page's build and the portable
# unit tests under node. wasm32 has no x87, so the program runs on the software extended unit.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The program's endings are exceptions, which emscripten ignores unless asked
# (-fwasm-exceptions would be smaller, but together with Asyncify it crashes binaryen 108).
# libc++ 13 lacks a few C++20 functions (std::bit_cast, std::make_unique_for_overwrite):
# the compat header supplies them.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -include ${CMAKE_CURRENT_LIST_DIR}/emscripten_libcxx_compat.hpp")
set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")

# Tests run under node. node 20 refuses emcmake's default --experimental-wasm-threads, and the
# 3.1.6 loader trips over node's own fetch. NODERAWFS lets a test read the source tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "node;--no-experimental-fetch" CACHE STRING
    "How the build's programs are run" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
