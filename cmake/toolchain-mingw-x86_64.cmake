# Toolchain for the probe against mingw-w64 on 64-bit Windows, run by Wine: printf and sscanf
# from mingw-w64's own code (its default for C++), atoi and the predicates from Wine's msvcrt.dll.
set(LIBC_PROBE_DEBIAN_PACKAGES g++-mingw-w64-x86-64 wine64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_mingw_under_wine()
