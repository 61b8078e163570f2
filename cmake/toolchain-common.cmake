# Helpers the toolchain-<name>.cmake files share: find what a library build needs, or stop naming the package.
#
# scripts/matrix also runs a toolchain file on its own (through cmake/detect-toolchain.cmake) to learn
# whether its library is present, so one set of checks decides both the matrix's skip and a failed
# configure. Programs are looked up on PATH, which is how a caller hides one.

get_filename_component(LIBC_PROBE_TOOLCHAIN_NAME "${CMAKE_PARENT_LIST_FILE}" NAME_WE)
string(REGEX REPLACE "^toolchain-" "" LIBC_PROBE_TOOLCHAIN_NAME "${LIBC_PROBE_TOOLCHAIN_NAME}")

# The one message every missing piece produces. When LIBC_PROBE_MISSING_FILE is set, the message is
# also written there, alone: that file, not CMake's error layout, is what scripts/matrix reads as its
# skip line.
macro(libc_probe_missing what package)
    list(JOIN LIBC_PROBE_DEBIAN_PACKAGES " " _packages)
    string(CONCAT _missing "${LIBC_PROBE_TOOLCHAIN_NAME}: ${what} not found; "
        "install the Debian package ${package} (this library needs: ${_packages})")
    if(DEFINED LIBC_PROBE_MISSING_FILE)
        file(WRITE "${LIBC_PROBE_MISSING_FILE}" "${_missing}\n")
    endif()
    message(FATAL_ERROR "${_missing}")
endmacro()

# libc_probe_require_program(<var> <program> <debian-package>): <var> = <program>'s resolved path.
function(libc_probe_require_program var program package)
    find_program(_found NAMES ${program} NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    if(NOT _found)
        libc_probe_missing("the program ${program}" ${package})
    endif()
    # Resolved, so a PATH made of symbolic links leaves no dangling compiler path in a cache.
    file(REAL_PATH "${_found}" _found)
    set(${var} "${_found}" PARENT_SCOPE)
endfunction()

# libc_probe_require_file(<var> <debian-package> <candidates>...): <var> = first candidate that exists.
function(libc_probe_require_file var package)
    foreach(candidate IN LISTS ARGN)
        if(EXISTS "${candidate}")
            set(${var} "${candidate}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    list(JOIN ARGN " or " _where)
    libc_probe_missing("${_where}" ${package})
endfunction()

# How configure asks the library for its version: a command, and a regex whose first group is the version.
function(libc_probe_version_from regex)
    set(LIBC_PROBE_VERSION_REGEX "${regex}" PARENT_SCOPE)
    set(LIBC_PROBE_VERSION_COMMAND "${ARGN}" PARENT_SCOPE)
endfunction()

# libc_probe_properties(LINKAGE dynamic|static INTERPOSABLE ON|OFF [BECAUSE <reason>] [POSIX_LINES ON|OFF]
#                       [MACHINE <what the emulator runs the probe on>])
# What the library build is, stated once; tests/CMakeLists.txt picks the suites from these and the
# facts file hands them to scripts/matrix.
#   LINKAGE       how the probe is linked to the C library.
#   INTERPOSABLE  ON when every probed routine is imported from the shared C library, so the import
#                 checks apply and stand-ins preloaded ahead of the library answer instead; OFF needs
#                 BECAUSE, one line saying why not.
#   POSIX_LINES   ON when the library writes what POSIX fixes on every line that POSIX fixes (checked
#                 by the PosixLines suite); OFF (the default) makes a difference there a finding.
#   MACHINE       for an emulated build: the board and CPU the emulator gives the probe.
function(libc_probe_properties)
    cmake_parse_arguments(PARSE_ARGV 0 _p "" "LINKAGE;INTERPOSABLE;BECAUSE;POSIX_LINES;MACHINE" "")
    set(_where "cmake/toolchain-${LIBC_PROBE_TOOLCHAIN_NAME}.cmake: libc_probe_properties")
    if(_p_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${_where}: unknown arguments ${_p_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT _p_LINKAGE MATCHES "^(dynamic|static)$")
        message(FATAL_ERROR "${_where}: LINKAGE must be dynamic or static, not '${_p_LINKAGE}'")
    endif()
    if(NOT _p_INTERPOSABLE MATCHES "^(ON|OFF)$")
        message(FATAL_ERROR "${_where}: INTERPOSABLE must be ON or OFF, not '${_p_INTERPOSABLE}'")
    endif()
    if(_p_INTERPOSABLE STREQUAL "OFF" AND NOT _p_BECAUSE)
        message(FATAL_ERROR "${_where}: INTERPOSABLE OFF needs BECAUSE <one line saying why>")
    endif()
    if(_p_INTERPOSABLE AND _p_LINKAGE STREQUAL "static")
        message(FATAL_ERROR "${_where}: a static build cannot be INTERPOSABLE")
    endif()
    if(NOT DEFINED _p_POSIX_LINES)
        set(_p_POSIX_LINES OFF)
    elseif(NOT _p_POSIX_LINES MATCHES "^(ON|OFF)$")
        message(FATAL_ERROR "${_where}: POSIX_LINES must be ON or OFF, not '${_p_POSIX_LINES}'")
    endif()
    set(LIBC_PROBE_LINKAGE "${_p_LINKAGE}" PARENT_SCOPE)
    set(LIBC_PROBE_INTERPOSABLE "${_p_INTERPOSABLE}" PARENT_SCOPE)
    set(LIBC_PROBE_NOT_INTERPOSABLE_BECAUSE "${_p_BECAUSE}" PARENT_SCOPE)
    set(LIBC_PROBE_POSIX_LINES "${_p_POSIX_LINES}" PARENT_SCOPE)
    set(LIBC_PROBE_MACHINE "${_p_MACHINE}" PARENT_SCOPE)
endfunction()
