# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. ARM has no x87, so
# the program runs on the software extended unit. Linked statically, so qemu-user runs the
# programs without a target root (-L) and the binary runs on any aarch64 Linux.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under qemu-user (package qemu-user).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
