# Toolchain for the probe against glibc on 32-bit big-endian PowerPC, dynamic, run by qemu-ppc.
set(LIBC_PROBE_DEBIAN_PACKAGES g++-powerpc-linux-gnu qemu-user-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(powerpc-linux-gnu powerpc ppc)
