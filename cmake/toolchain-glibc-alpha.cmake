# Toolchain for the probe against glibc on 64-bit Alpha, dynamic, run by qemu-alpha.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit Alpha, dynamic, under qemu-alpha")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

# Alpha's glibc is libc.so.6.1 (its own soname).
libc_probe_glibc_under_qemu(alpha-linux-gnu alpha alpha libc.so.6.1)
