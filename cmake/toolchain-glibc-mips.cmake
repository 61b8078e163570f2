# Toolchain for the probe against glibc on 32-bit big-endian MIPS, dynamic, run by qemu-mips.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit big-endian MIPS, dynamic, under qemu-mips")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(mips-linux-gnu mips mips)
