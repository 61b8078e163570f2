# Toolchain for the probe against glibc on 32-bit ARM (EABI, hard float), dynamic, run by qemu-arm.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit ARM (EABI, hard float), dynamic, under qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(arm-linux-gnueabihf arm arm)
