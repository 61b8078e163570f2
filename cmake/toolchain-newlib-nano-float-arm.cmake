# Toolchain for the probe against newlib-nano with floating-point printf and scanf on 32-bit ARM, run by qemu-arm.
set(LIBC_PROBE_DISPLAY_NAME
    "newlib's nano build, -u _printf_float -u _scanf_float, 32-bit ARM, static, semihosted under qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

# The switches newlib-nano's users turn on to have %f, %e and %g in printf and scanf.
libc_probe_newlib_semihosted(NANO OPTIONS "-u _printf_float" "-u _scanf_float")
