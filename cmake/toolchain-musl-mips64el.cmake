# Toolchain for the probe against musl of Debian's mips64el (unpacked, not installed), static, under qemu-mips64el.
set(LIBC_PROBE_DISPLAY_NAME "musl, 64-bit MIPS (little-endian), static, under qemu-mips64el")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_musl_foreign(mips64el mips64el-linux-gnuabi64 mips64el-linux-musl mips64el)
