# Toolchain for the probe against wasi-libc with its long double printf and scanf
# (-lc-printscan-long-double), on 32-bit WebAssembly under Node's node:wasi as wasi-wasm32.
set(LIBC_PROBE_DISPLAY_NAME "wasi-libc with -lc-printscan-long-double, 32-bit WebAssembly, static, under Node's node:wasi")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/wasi-node.cmake)
# wasi-libc keeps %L of printf and scanf (and strtold) in an archive of its own; without it a %L
# conversion aborts the program.
libc_probe_require_file(_long_double wasi-libc /usr/lib/wasm32-wasi/libc-printscan-long-double.a)
libc_probe_wasi_node(OPTIONS -lc-printscan-long-double)
