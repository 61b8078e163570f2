# Toolchain for the probe against the host's own glibc, 64-bit, linked dynamically (the default build).
set(LIBC_PROBE_DISPLAY_NAME "glibc, 64-bit x86, dynamic")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
# The library the others are set against.
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON ANNEX_F ON REFERENCE)

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)
libc_probe_require_file(_headers libc6-dev /usr/include/stdio.h)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")

execute_process(COMMAND "${_cc}" -print-file-name=libc.so.6 OUTPUT_VARIABLE _libc OUTPUT_STRIP_TRAILING_WHITESPACE)
libc_probe_glibc_version("${_libc}")
