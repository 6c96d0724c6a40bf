# Shared part of the cross builds for other Linux targets with Debian's cross toolchains; the
# target's own file sets QUORIX_CROSS_TRIPLE and QUORIX_QEMU and includes this one. GCC by default;
# for clang pass -DCMAKE_CXX_COMPILER=clang++ (it targets the triple and uses the same sysroot).
# ctest runs the target's programs under qemu-user with the target's libraries.
set(CMAKE_SYSTEM_NAME Linux)

if(NOT CMAKE_CXX_COMPILER)
  find_program(CMAKE_CXX_COMPILER NAMES ${QUORIX_CROSS_TRIPLE}-g++ REQUIRED)
endif()
set(CMAKE_CXX_COMPILER_TARGET ${QUORIX_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${QUORIX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUORIX_QEMU_PROGRAM ${QUORIX_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIX_QEMU_PROGRAM} -L /usr/${QUORIX_CROSS_TRIPLE})
