# Toolchain for the probe against dietlibc of Debian's s390x (unpacked, not installed), static, under qemu-s390x.
set(LIBC_PROBE_DISPLAY_NAME "dietlibc, 64-bit IBM Z, static, under qemu-s390x")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_dietlibc_foreign(s390x s390x-linux-gnu s390x s390x)
# char is unsigned here, and dietlibc's printf then runs past the digits of %#3d and %#10d: it
# writes some 250 bytes of the memory beyond them and loses the rest of the line and the next ones.
libc_probe_unstable_lines(
    "dietlibc's printf of %#3d and %#10d writes the memory past the digits where char is unsigned"
    "#3d  =:" "#10d =:")
