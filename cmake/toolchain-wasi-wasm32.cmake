# Toolchain for the probe against wasi-libc on 32-bit WebAssembly, static, run by Node's node:wasi.
set(LIBC_PROBE_DISPLAY_NAME "wasi-libc, 32-bit WebAssembly, static, under Node's node:wasi")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/wasi-node.cmake)
libc_probe_wasi_node()
