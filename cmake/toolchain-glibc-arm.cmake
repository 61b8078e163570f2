# Toolchain for the probe against glibc on 32-bit ARM (EABI, soft float), dynamic, run by qemu-arm.
set(LIBC_PROBE_DEBIAN_PACKAGES g++-arm-linux-gnueabi qemu-user-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(arm-linux-gnueabi arm arm)
