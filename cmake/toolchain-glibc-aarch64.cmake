# Toolchain for the probe against glibc on 64-bit ARM (aarch64), dynamic, run by qemu-aarch64.
set(LIBC_PROBE_DEBIAN_PACKAGES g++-aarch64-linux-gnu qemu-user-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(aarch64-linux-gnu aarch64 aarch64)
