# Toolchain for the probe against glibc on 64-bit little-endian POWER, dynamic, run by qemu-ppc64le.
set(LIBC_PROBE_DEBIAN_PACKAGES g++-powerpc64le-linux-gnu qemu-user-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(powerpc64le-linux-gnu ppc64le ppc64le)
