# 32-bit Arm (Debian armhf: ARMv7, VFPv3-D16, hard float).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake ...
# Needs crossbuild-essential-armhf, qemu-user-static and the :armhf -dev
# packages (scripts/cross-test installs them).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KELVANE_CROSS_TRIPLET arm-linux-gnueabihf)
set(KELVANE_CROSS_QEMU qemu-arm-static)
set(KELVANE_DEB_ARCHITECTURE armhf)
# GCC notes on every std::span and iterator argument that its passing
# changed in GCC 7.1: nothing here links code built before that.
set(KELVANE_CROSS_FLAGS -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/CrossDebian.cmake)
