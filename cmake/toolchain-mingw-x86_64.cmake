# Toolchain for the probe against mingw-w64 on 64-bit Windows, run by Wine: printf and sscanf
# from mingw-w64's own code (its default for C++), atoi and the predicates from Wine's msvcrt.dll.
set(LIBC_PROBE_DISPLAY_NAME "mingw-w64, 64-bit Windows, printf and sscanf from mingw-w64, the rest from Wine's msvcrt.dll, under Wine")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_mingw_under_wine()
