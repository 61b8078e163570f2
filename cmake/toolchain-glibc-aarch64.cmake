# Toolchain for the probe against glibc on 64-bit ARM (aarch64), dynamic, run by qemu-aarch64.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit ARM, dynamic, under qemu-aarch64")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(aarch64-linux-gnu aarch64 aarch64)
