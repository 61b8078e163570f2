# Toolchain for the probe against the host's own glibc, 64-bit, linked dynamically (the default build).
set(LIBC_PROBE_DEBIAN_PACKAGES gcc g++ libc6-dev)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON)

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")

# libc.so.6 run as a program prints its release.
execute_process(COMMAND "${_cc}" -print-file-name=libc.so.6 OUTPUT_VARIABLE _libc OUTPUT_STRIP_TRAILING_WHITESPACE)
libc_probe_version_from("release version ([0-9]+(\\.[0-9]+)+)" "${_libc}")
