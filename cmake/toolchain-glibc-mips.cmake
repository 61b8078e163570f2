# Toolchain for the probe against glibc on 32-bit big-endian MIPS, dynamic, run by qemu-mips.
set(LIBC_PROBE_DEBIAN_PACKAGES g++-mips-linux-gnu qemu-user-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(mips-linux-gnu mips mips)
