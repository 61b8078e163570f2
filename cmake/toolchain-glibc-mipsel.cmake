# Toolchain for the probe against glibc on 32-bit little-endian MIPS, dynamic, run by qemu-mipsel.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit little-endian MIPS, dynamic, under qemu-mipsel")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(mipsel-linux-gnu mipsel mipsel)
