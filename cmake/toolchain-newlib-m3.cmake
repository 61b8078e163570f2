# Toolchain for the probe against newlib on a Cortex-M3, static, semihosted (rdimon), run on qemu's MPS2 AN385 board.
set(LIBC_PROBE_DISPLAY_NAME "newlib, Cortex-M3, static, semihosted under qemu-system-arm (MPS2 AN385)")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_newlib_semihosted(MPS2)
