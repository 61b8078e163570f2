# Toolchain for the probe against glibc on 64-bit RISC-V, dynamic, run by qemu-riscv64.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit RISC-V, dynamic, under qemu-riscv64")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(riscv64-linux-gnu riscv64 riscv64)
