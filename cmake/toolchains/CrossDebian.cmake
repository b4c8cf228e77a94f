# Shared part of the Debian multiarch cross toolchains (armhf.cmake,
# arm64.cmake): the target's libraries live in /usr/lib/<triplet> of the
# build machine itself, so there is no separate sysroot; CMake and pkg-config
# are only told which architecture to look in. Test programs run under qemu
# user emulation with the target's multiarch loader and libraries (-L /):
# /usr/<triplet> holds the cross toolchain's libc, whose Debian revision
# lags the multiarch libc6 the -dev packages pull in, and a loader of one
# with a libc.so of the other crashes in pthread_create.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELVANE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELVANE_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVANE_CROSS_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVANE_CROSS_QEMU} -L /)

# Only the target's .pc files; never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${KELVANE_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# Results are compared bit for bit with x86-64, which has no fused
# multiply-add in its baseline: keep a*b+c two roundings on Arm too.
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off ${KELVANE_CROSS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off ${KELVANE_CROSS_FLAGS}")
