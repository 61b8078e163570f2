# Toolchain for the probe against a C library installed under a prefix of one's own build (a patched
# musl, a glibc from a branch), on this machine's architecture: its headers, start files, libraries
# and loader, and an rpath into it, so the probe runs against that build and not the host's.
# The folder is the cache variable LIBC_PROBE_PREFIX (cmake --preset prefix -DLIBC_PROBE_PREFIX=DIR).
set(LIBC_PROBE_DEBIAN_PACKAGES gcc g++)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
# The checks that try_compile runs get the link to the folder that configure made (below), not
# the folder's path, which the variables handed to try_compile do not carry whole (trailing blanks).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LIBC_PROBE_PREFIX_LINK)

if(LIBC_PROBE_PREFIX_LINK)
    set(_prefix "${LIBC_PROBE_PREFIX_LINK}")
else()
    if(NOT LIBC_PROBE_PREFIX)
        message(FATAL_ERROR "prefix: set LIBC_PROBE_PREFIX to the folder a C library was installed into "
            "(cmake --preset prefix -DLIBC_PROBE_PREFIX=DIR, or scripts/matrix --prefix NAME=DIR)")
    endif()
    # CMake's cache keeps a value up to its first line break, so such a folder would be lost.
    if(LIBC_PROBE_PREFIX MATCHES "\n")
        message(FATAL_ERROR "prefix: LIBC_PROBE_PREFIX holds a line break; CMake cannot carry such a path")
    endif()
    # Lexically, as written: get_filename_component would read a backslash as a folder separator.
    cmake_path(ABSOLUTE_PATH LIBC_PROBE_PREFIX NORMALIZE OUTPUT_VARIABLE _prefix)
    if(NOT IS_DIRECTORY "${_prefix}")
        message(FATAL_ERROR "prefix: LIBC_PROBE_PREFIX=${LIBC_PROBE_PREFIX} is not a folder")
    endif()
endif()

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)

# Which C library the folder holds, told by its files: glibc installs libc.so.6 beside its own
# loader; musl installs one libc.so, an ELF object that is also its loader (glibc's libc.so is a
# linker script).
set(_lib "${_prefix}/lib")
if(EXISTS "${_lib}/libc.so.6" AND EXISTS "${_lib}/ld-linux-x86-64.so.2")
    set(_kind glibc)
    set(_loader ld-linux-x86-64.so.2)
    set(_version_program libc.so.6)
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
    set(_loader libc.so)
    set(_version_program libc.so)
    set(_version_regex "Version ([0-9][^\n]*)")
endif()
foreach(_file include/stdio.h lib/crt1.o lib/Scrt1.o lib/crti.o lib/crtn.o)
    if(NOT EXISTS "${_prefix}/${_file}")
        message(FATAL_ERROR "prefix: ${_prefix} looks like a ${_kind} but has no ${_file}")
    endif()
endforeach()

# glibc holds itself to POSIX on every line it fixes (as the host glibc does), and promises Annex F (its
# stdc-predef.h); musl does neither to the probe's programs here (their __STDC_IEC_559__ is 0).
if(_kind STREQUAL "glibc")
    libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON ANNEX_F ON)
else()
    libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON)
endif()

set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# scripts/matrix's check of the toolchain (cmake -P) needs no more than the checks above.
if(CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

# The flags below are pasted into commands that /bin/sh runs, unquoted, so they never hold the
# folder's own path (a space, a quote, `;`, `$(...)` in it would be taken by the shell): they name
# a symbolic link to the folder in the build tree, whose path is the build tree's and a fixed name.
# The loader and the rpath are that link too, so the probe runs against the folder the tree was
# configured for.
if(NOT LIBC_PROBE_PREFIX_LINK)
    set(LIBC_PROBE_PREFIX_LINK "${CMAKE_BINARY_DIR}/libc-probe-prefix")
    if(LIBC_PROBE_PREFIX_LINK MATCHES "[] \t\r\n\"'`$\\\\;&|<>()*?#~!{}[,]")
        message(FATAL_ERROR "prefix: the build tree ${CMAKE_BINARY_DIR} cannot hold the link to the "
            "C library: its path has a space, a line break or one of \"'`$\\;&|<>()*?#~!{}[], which "
            "the compiler flags naming the link cannot carry; build in a folder whose path has none "
            "of them (the C library's own folder may have any but a line break)")
    endif()
    # The commands stay the same when the link is turned to another folder, so nothing would be
    # built again: a tree serves one folder.
    if(IS_SYMLINK "${LIBC_PROBE_PREFIX_LINK}")
        file(READ_SYMLINK "${LIBC_PROBE_PREFIX_LINK}" _earlier)
        if(NOT _earlier STREQUAL _prefix)
            message(FATAL_ERROR "prefix: the build tree ${CMAKE_BINARY_DIR} was configured for "
                "${_earlier}, not ${_prefix}; build in a new tree (or remove this one)")
        endif()
    endif()
    file(CREATE_LINK "${_prefix}" "${LIBC_PROBE_PREFIX_LINK}" SYMBOLIC)
endif()
set(_link "${LIBC_PROBE_PREFIX_LINK}")
set(_lib "${_link}/lib")
# The compiler's own headers (stddef.h, stdarg.h) and runtime pieces, which the prefix lacks.
execute_process(COMMAND "${_cc}" -print-file-name=include OUTPUT_VARIABLE _gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${_cc}" -print-file-name=crtbeginS.o OUTPUT_VARIABLE _crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${_cc}" -print-file-name=crtendS.o OUTPUT_VARIABLE _crtend OUTPUT_STRIP_TRAILING_WHITESPACE)
# Only the prefix's headers: none of the host's, nor libstdc++'s wrappers of them.
set(_headers "-nostdinc -isystem ${_link}/include -isystem ${_gcc_include}")
set(CMAKE_C_FLAGS_INIT "${_headers}")
set(CMAKE_CXX_FLAGS_INIT "${_headers}")
# Start files before the objects, the library and the closing start files after them; the loader
# and an rpath into the prefix, so the probe runs against it.
set(_start "-nostdlib ${_lib}/crti.o ${_crtbegin}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "${_lib}/Scrt1.o ${_start} -Wl,--dynamic-linker=${_lib}/${_loader} -Wl,-rpath,${_lib}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_start} -Wl,-rpath,${_lib}")
set(CMAKE_C_STANDARD_LIBRARIES "-L${_lib} -lc -lgcc ${_crtend} ${_lib}/crtn.o")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Run as a program, glibc's libc.so.6 prints its release and musl's libc.so its version (status 1).
libc_probe_version_from("${_version_regex}" "${_lib}/${_version_program}")
