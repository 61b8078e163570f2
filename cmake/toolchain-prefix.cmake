# Toolchain for the probe against a C library installed under a prefix of one's own build (a patched
# musl, a glibc from a branch), on this machine's architecture: its headers, start files, libraries
# and loader, and an rpath into it, so the probe runs against that build and not the host's.
# The folder is the cache variable LIBC_PROBE_PREFIX (cmake --preset prefix -DLIBC_PROBE_PREFIX=DIR).
set(LIBC_PROBE_DEBIAN_PACKAGES gcc g++)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
# The checks that try_compile runs get the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LIBC_PROBE_PREFIX)

if(NOT LIBC_PROBE_PREFIX)
    message(FATAL_ERROR "prefix: set LIBC_PROBE_PREFIX to the folder a C library was installed into "
        "(cmake --preset prefix -DLIBC_PROBE_PREFIX=DIR, or scripts/matrix --prefix NAME=DIR)")
endif()
get_filename_component(_prefix "${LIBC_PROBE_PREFIX}" ABSOLUTE)
if(NOT IS_DIRECTORY "${_prefix}")
    message(FATAL_ERROR "prefix: LIBC_PROBE_PREFIX=${LIBC_PROBE_PREFIX} is not a folder")
endif()

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)

# Which C library the folder holds, told by its files: glibc installs libc.so.6 beside its own
# loader; musl installs one libc.so, an ELF object that is also its loader (glibc's libc.so is a
# linker script).
set(_lib "${_prefix}/lib")
if(EXISTS "${_lib}/libc.so.6" AND EXISTS "${_lib}/ld-linux-x86-64.so.2")
    set(_kind glibc)
    set(_loader "${_lib}/ld-linux-x86-64.so.2")
    set(_version_program "${_lib}/libc.so.6")
    set(_version_regex "release version ([0-9]+(\\.[0-9]+)+)")
else()
    set(_magic "")
    if(EXISTS "${_lib}/libc.so")
        file(READ "${_lib}/libc.so" _magic LIMIT 4 HEX)
    endif()
    if(NOT _magic STREQUAL "7f454c46")
        message(FATAL_ERROR "prefix: ${_prefix} holds neither a glibc (looked for lib/libc.so.6 and "
            "lib/ld-linux-x86-64.so.2) nor a musl (looked for lib/libc.so as an ELF shared object)")
    endif()
    set(_kind musl)
    set(_loader "${_lib}/libc.so")
    set(_version_program "${_lib}/libc.so")
    set(_version_regex "Version ([0-9][^\n]*)")
endif()
foreach(_file include/stdio.h lib/crt1.o lib/Scrt1.o lib/crti.o lib/crtn.o)
    if(NOT EXISTS "${_prefix}/${_file}")
        message(FATAL_ERROR "prefix: ${_prefix} looks like a ${_kind} but has no ${_file}")
    endif()
endforeach()

# glibc holds itself to POSIX on every line it fixes (as the host glibc does); musl does not.
if(_kind STREQUAL "glibc")
    libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON)
else()
    libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON)
endif()

set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# The compiler's own headers (stddef.h, stdarg.h) and runtime pieces, which the prefix lacks.
execute_process(COMMAND "${_cc}" -print-file-name=include OUTPUT_VARIABLE _gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${_cc}" -print-file-name=crtbeginS.o OUTPUT_VARIABLE _crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${_cc}" -print-file-name=crtendS.o OUTPUT_VARIABLE _crtend OUTPUT_STRIP_TRAILING_WHITESPACE)
# Only the prefix's headers: none of the host's, nor libstdc++'s wrappers of them.
set(_headers "-nostdinc -isystem ${_prefix}/include -isystem ${_gcc_include}")
set(CMAKE_C_FLAGS_INIT "${_headers}")
set(CMAKE_CXX_FLAGS_INIT "${_headers}")
# Start files before the objects, the library and the closing start files after them; the loader
# and an rpath into the prefix, so the probe runs against it.
set(_start "-nostdlib ${_prefix}/lib/crti.o ${_crtbegin}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "${_prefix}/lib/Scrt1.o ${_start} -Wl,--dynamic-linker=${_loader} -Wl,-rpath,${_lib}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_start} -Wl,-rpath,${_lib}")
set(CMAKE_C_STANDARD_LIBRARIES "-L${_lib} -lc -lgcc ${_crtend} ${_prefix}/lib/crtn.o")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Run as a program, glibc's libc.so.6 prints its release and musl's libc.so its version (status 1).
libc_probe_version_from("${_version_regex}" "${_version_program}")
