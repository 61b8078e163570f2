# Toolchain for the probe against glibc on 64-bit RISC-V, dynamic, run by qemu-riscv64.
set(LIBC_PROBE_DEBIAN_PACKAGES g++-riscv64-linux-gnu qemu-user-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_glibc_under_qemu(riscv64-linux-gnu riscv64 riscv64)
