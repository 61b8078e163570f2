# Toolchain for the probe against klibc of Debian's s390x (unpacked, not installed), static, under qemu-s390x.
set(LIBC_PROBE_DISPLAY_NAME "klibc, 64-bit IBM Z, static, under qemu-s390x")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_klibc_foreign(s390x s390x-linux-gnu s390x)
