# Toolchain for the probe against musl of Debian's arm64 (unpacked, not installed), static, under qemu-aarch64.
set(LIBC_PROBE_DISPLAY_NAME "musl, 64-bit ARM, static, under qemu-aarch64")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_musl_foreign(arm64 aarch64-linux-gnu aarch64-linux-musl aarch64)
