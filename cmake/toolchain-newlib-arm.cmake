# Toolchain for the probe against newlib on 32-bit ARM, static, semihosted (rdimon), run by qemu-arm.
set(LIBC_PROBE_DISPLAY_NAME "newlib, 32-bit ARM, static, semihosted under qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_newlib_semihosted()
