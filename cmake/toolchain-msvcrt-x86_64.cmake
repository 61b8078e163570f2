# Toolchain for the probe against Wine's msvcrt.dll on 64-bit Windows: every routine from the DLL.
set(LIBC_PROBE_DISPLAY_NAME "Wine's msvcrt.dll, 64-bit Windows, every routine from the DLL, under Wine")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_mingw_under_wine()
# mingw-w64's headers otherwise route printf and sscanf to mingw's own implementation.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=0")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=0")
# GCC then checks the extended probe's formats against msvcrt.dll's own dialect, which lacks C99's
# length modifiers (hh, j, z, t): those are what the probe asks the library about. Every other build
# checks them.
set(LIBC_PROBE_EXTENDED_OPTIONS -Wno-format)
# libstdc++'s os_defines.h sets that switch back to 1 whenever a C++ header comes first, and
# nothing would show it: the build fails unless every routine is imported from msvcrt.dll by its name.
libc_probe_pe_imports(
    printf msvcrt.dll printf
    sscanf msvcrt.dll sscanf
    atoi msvcrt.dll atoi
    strcpy msvcrt.dll strcpy
    isdigit msvcrt.dll isdigit
    iscntrl msvcrt.dll iscntrl
    isprint msvcrt.dll isprint)
