# Toolchain for the probe against LLVM libc 19 in overlay mode: its archive linked ahead of glibc.
set(LIBC_PROBE_DISPLAY_NAME "LLVM libc 19 overlay ahead of glibc, 64-bit x86")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE OFF
    BECAUSE "the probed routines come from the overlay archive, linked into the program")

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)
libc_probe_require_file(_archive libllvmlibc-19-dev /usr/lib/llvm-19/lib/libllvmlibc.a)

set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# glibc's headers stay; every routine the archive defines wins (sscanf too), glibc supplies the rest.
libc_probe_llvmlibc_overlay("${_archive}")

# The archive carries no version of its own; its package's upstream version stands in.
libc_probe_version_from("^([^\n]+)" dpkg-query -W -f=\${source:Upstream-Version} libllvmlibc-19-dev)
