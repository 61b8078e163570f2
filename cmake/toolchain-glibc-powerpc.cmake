# Toolchain for the probe against glibc on 32-bit big-endian PowerPC, dynamic, run by qemu-ppc.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit big-endian PowerPC, dynamic, under qemu-ppc")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(powerpc-linux-gnu powerpc ppc)
