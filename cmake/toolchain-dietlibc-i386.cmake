# Toolchain for the probe against dietlibc of Debian's i386 (unpacked, not installed), static, run natively (-m32).
set(LIBC_PROBE_DISPLAY_NAME "dietlibc, 32-bit x86, static, run natively (-m32)")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_dietlibc_foreign(i386 i386-linux-gnu i386 i386)
