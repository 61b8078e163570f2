# Toolchain for the probe against glibc on 32-bit Motorola 68000 (big-endian), dynamic, run by qemu-m68k.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit Motorola 68000 (big-endian), dynamic, under qemu-m68k")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(m68k-linux-gnu m68k m68k)
