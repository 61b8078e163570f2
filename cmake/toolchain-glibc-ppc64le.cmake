# Toolchain for the probe against glibc on 64-bit little-endian POWER, dynamic, run by qemu-ppc64le.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit little-endian POWER, dynamic, under qemu-ppc64le")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(powerpc64le-linux-gnu ppc64le ppc64le)
