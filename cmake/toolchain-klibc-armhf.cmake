# Toolchain for the probe against klibc of Debian's armhf (unpacked, not installed), static, under qemu-arm.
set(LIBC_PROBE_DISPLAY_NAME "klibc, 32-bit ARM (hard float), static, under qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_klibc_foreign(armhf arm-linux-gnueabihf arm)
