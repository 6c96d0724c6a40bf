# Cross-build for IBM Z Linux, a big-endian target, run under qemu-s390x: the records are
# little-endian by definition and must come out the same.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake ...
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUORIX_CROSS_TRIPLE s390x-linux-gnu)
set(QUORIX_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
