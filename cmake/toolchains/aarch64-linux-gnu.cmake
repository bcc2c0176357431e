# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. ARM has no x87, so
# the program runs on the software extended unit. Linked statically, so qemu-user runs the
# programs without a target root (-L) and the binary runs on any aarch64 Linux.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

include(${CMAKE_CURRENT_LIST_DIR}/static_cross.cmake)

# Tests run under qemu-user (package qemu-user).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
