# Toolchain for the probe against musl, 64-bit, linked dynamically and started by musl's own loader.
set(LIBC_PROBE_DISPLAY_NAME "musl, 64-bit x86, dynamic through musl's loader")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON)

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)
libc_probe_require_file(_loader musl /lib/ld-musl-x86_64.so.1)
# The specs file swaps glibc's headers, start files, libraries and loader for musl's.
libc_probe_require_file(_specs musl-dev
    /usr/lib/x86_64-linux-musl/musl-gcc.specs /usr/lib/musl/lib/musl-gcc.specs)

set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
set(CMAKE_C_FLAGS_INIT "-specs=${_specs}")
set(CMAKE_CXX_FLAGS_INIT "-specs=${_specs}")
# g++ would link glibc's libstdc++ into the check programs; compile them without linking instead.
libc_probe_checks_compile_only()

# The loader run with no program prints its version (on stderr, with status 1).
libc_probe_version_from("Version ([0-9.]+)" "${_loader}")
