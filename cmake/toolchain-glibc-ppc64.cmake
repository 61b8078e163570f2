# Toolchain for the probe against glibc on 64-bit big-endian PowerPC, dynamic, run by qemu-ppc64.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit big-endian PowerPC, dynamic, under qemu-ppc64")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(powerpc64-linux-gnu ppc64 ppc64)
