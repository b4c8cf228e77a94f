# 64-bit Arm (Debian arm64: ARMv8-A).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake ...
# Needs crossbuild-essential-arm64, qemu-user-static and the :arm64 -dev
# packages (scripts/cross-test installs them).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVANE_CROSS_TRIPLET aarch64-linux-gnu)
set(KELVANE_CROSS_QEMU qemu-aarch64-static)
set(KELVANE_DEB_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossDebian.cmake)
