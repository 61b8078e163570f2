# Toolchain for the probe against glibc on 64-bit little-endian MIPS, dynamic, run by qemu-mips64el.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit little-endian MIPS, dynamic, under qemu-mips64el")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(mips64el-linux-gnuabi64 mips64el mips64el)
