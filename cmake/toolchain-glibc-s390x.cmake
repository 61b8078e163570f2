# Toolchain for the probe against glibc on 64-bit big-endian IBM Z (s390x), dynamic, run by qemu-s390x.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit big-endian IBM Z, dynamic, under qemu-s390x")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(s390x-linux-gnu s390x s390x)
