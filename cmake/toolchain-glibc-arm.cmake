# Toolchain for the probe against glibc on 32-bit ARM (EABI, soft float), dynamic, run by qemu-arm.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit ARM (EABI), dynamic, under qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

# Soft float: the compiler's __GCC_IEC_559 is 0, so glibc's stdc-predef.h promises no Annex F here.
libc_probe_glibc_under_qemu(arm-linux-gnueabi arm arm NO_ANNEX_F)
