# Toolchain for the probe against Wine's ucrtbase.dll (Windows' UCRT) on 64-bit Windows, through mingw-w64.
set(LIBC_PROBE_DISPLAY_NAME
    "Wine's ucrtbase.dll (UCRT), 64-bit Windows, every routine from the UCRT's DLLs, under Wine")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)

libc_probe_mingw_under_wine(ucrtbase.dll)
libc_probe_require_file(_libucrt mingw-w64-x86-64-dev /usr/x86_64-w64-mingw32/lib/libucrt.a)
# Debian's mingw-w64 links msvcrt; a specs file of the build tree's own, written from the
# compiler's own specs, links mingw-w64's libucrt.a in its place. _UCRT gives the headers' UCRT
# declarations; __USE_MINGW_ANSI_STDIO=0 keeps mingw's own printf and sscanf off, as for msvcrt-x86_64
# (its headers turn them on for some feature macros, libstdc++'s os_defines.h after any C++ header).
set(_specs "${CMAKE_BINARY_DIR}/ucrt.specs")
if(NOT LIBC_PROBE_LIST_ONLY AND NOT CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND "${_cc}" -dumpspecs OUTPUT_VARIABLE _dumped RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0 OR NOT _dumped MATCHES "-lmsvcrt")
        message(FATAL_ERROR "ucrt-x86_64: '${_cc} -dumpspecs' failed (${_status}) or names no -lmsvcrt to replace")
    endif()
    string(REPLACE "-lmsvcrt" "-lucrt" _dumped "${_dumped}")
    libc_probe_write_if_changed("${_specs}" "${_dumped}")
endif()
set(CMAKE_C_FLAGS_INIT "-D_UCRT -D__USE_MINGW_ANSI_STDIO=0")
set(CMAKE_CXX_FLAGS_INIT "-D_UCRT -D__USE_MINGW_ANSI_STDIO=0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=${_specs}")
# The UCRT's DLLs export few routines by their own names: printf and sscanf are libucrt.a's
# wrappers around the DLL's common entries, and the API sets split the rest by family. The build
# fails unless the probe imports each of these and has no printf or sscanf of mingw's own.
libc_probe_pe_imports(
    printf api-ms-win-crt-stdio-l1-1-0.dll __stdio_common_vfprintf
    sscanf api-ms-win-crt-stdio-l1-1-0.dll __stdio_common_vsscanf
    atoi api-ms-win-crt-convert-l1-1-0.dll atoi
    strcpy api-ms-win-crt-string-l1-1-0.dll strcpy
    isdigit api-ms-win-crt-string-l1-1-0.dll isdigit
    iscntrl api-ms-win-crt-string-l1-1-0.dll iscntrl
    isprint api-ms-win-crt-string-l1-1-0.dll isprint)
