# Toolchain for the probe against glibc on 64-bit big-endian SPARC, dynamic, run by qemu-sparc64.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit big-endian SPARC, dynamic, under qemu-sparc64")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(sparc64-linux-gnu sparc64 sparc64)
