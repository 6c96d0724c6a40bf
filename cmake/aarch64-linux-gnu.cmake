# Cross-build for 64-bit Arm Linux (no SSE2: the plain forms of every fast path), run under
# qemu-aarch64. GCC contracts a*b+c into fused multiply-adds by default here; the top-level
# -ffp-contract=off keeps every product rounded on its own, as on x86-64.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORIX_CROSS_TRIPLE aarch64-linux-gnu)
set(QUORIX_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
