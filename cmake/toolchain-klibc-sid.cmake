# Toolchain for the probe against klibc of Debian sid (unstable) on 64-bit x86, static, compiled in a sid
# root: the root's g++ compiles against klibc's headers (with a prelude that makes them C++), its klcc links.
set(LIBC_PROBE_DISPLAY_NAME "klibc of Debian sid, 64-bit x86, static, linked by klcc in a sid root")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "klcc links klibc statically: the routines are part of the program"
    MACHINE "this CPU, in a Debian sid root")

libc_probe_release_root(sid)
libc_probe_require_root_file(_klcc libklibc-dev /usr/bin/klcc)

# klcc's own settings, asked of the root's klcc: the flags it compiles with and where klibc's headers are.
# Not when only listing: the list needs no root, and entering one from elsewhere would be wasted; nor
# in scripts/matrix's toolchain check (a script), which needs only what is present and the compilers.
if(NOT LIBC_PROBE_LIST_ONLY AND NOT CMAKE_SCRIPT_MODE_FILE)
    foreach(_setting reqflags includedir archdir bitsize version)
        execute_process(COMMAND "${_wrappers}/klcc" -print-klibc-${_setting}
            OUTPUT_VARIABLE _klibc_${_setting} OUTPUT_STRIP_TRAILING_WHITESPACE)
    endforeach()
endif()
libc_probe_require_root_file(_header libklibc-dev /usr/lib/klibc/include/klibc/extern.h)

# klcc drives the root's gcc for C and links every program with klibc's start file and libc.a.
set(CMAKE_C_COMPILER "${_wrappers}/klcc")
# g++ given what klcc gives gcc: its flags, klibc's headers instead of glibc's (as system headers,
# so their C-isms raise no warnings), and the prelude.
set(CMAKE_CXX_FLAGS_INIT "${_klibc_reqflags} -isystem ${_klibc_includedir}/arch/${_klibc_archdir} -isystem ${_klibc_includedir}/bits${_klibc_bitsize} -isystem ${_klibc_includedir} -include ${CMAKE_CURRENT_LIST_DIR}/klibc-prelude.h")
libc_probe_checks_compile_only()

libc_probe_version_from("^([0-9.]+)" "${_wrappers}/klcc" -print-klibc-version)
