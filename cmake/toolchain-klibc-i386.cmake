# Toolchain for the probe against klibc of Debian's i386 (unpacked, not installed), static, run natively (-m32).
set(LIBC_PROBE_DISPLAY_NAME "klibc, 32-bit x86, static, run natively (-m32)")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_klibc_foreign(i386 i386-linux-gnu i386)
