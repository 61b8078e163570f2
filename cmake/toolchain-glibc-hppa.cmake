# Toolchain for the probe against glibc on 32-bit PA-RISC (big-endian), dynamic, run by qemu-hppa.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit PA-RISC (big-endian), dynamic, under qemu-hppa")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(hppa-linux-gnu hppa hppa)
