# Toolchain for the probe against klibc on 64-bit x86, static, run natively: g++ compiles against
# klibc's headers (with a prelude that makes them C++) and klcc links.
set(LIBC_PROBE_DISPLAY_NAME "klibc, 64-bit x86, static, linked by klcc")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "klcc links klibc statically: the routines are part of the program")

libc_probe_require_program(_cxx g++ g++)
libc_probe_require_program(_klcc klcc libklibc-dev)

# klcc's own settings: the flags it compiles with and where klibc's headers are. scripts/matrix's
# toolchain check (a script) needs only what is present and the compilers: the headers' folder.
set(_settings includedir)
if(NOT CMAKE_SCRIPT_MODE_FILE)
    list(APPEND _settings reqflags archdir bitsize version)
endif()
foreach(_setting IN LISTS _settings)
    execute_process(COMMAND "${_klcc}" -print-klibc-${_setting}
        OUTPUT_VARIABLE _klibc_${_setting} OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()
libc_probe_require_file(_header libklibc-dev "${_klibc_includedir}/klibc/extern.h")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# klcc drives gcc for C and links every program with klibc's start file and libc.a.
set(CMAKE_C_COMPILER "${_klcc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# g++ given what klcc gives gcc: its flags, klibc's headers instead of glibc's (as system headers,
# so their C-isms raise no warnings), and the prelude.
set(CMAKE_CXX_FLAGS_INIT "${_klibc_reqflags} -isystem ${_klibc_includedir}/arch/${_klibc_archdir} -isystem ${_klibc_includedir}/bits${_klibc_bitsize} -isystem ${_klibc_includedir} -include ${CMAKE_CURRENT_LIST_DIR}/klibc-prelude.h")
libc_probe_checks_compile_only()

libc_probe_version_from("^([0-9.]+)" "${_klcc}" -print-klibc-version)
