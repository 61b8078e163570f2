# Helpers the toolchain-<name>.cmake files share: find what a library build needs, or stop naming the package.
#
# scripts/matrix also runs a toolchain file on its own (cmake -P) to learn whether its library is
# present, so one set of checks decides both the matrix's skip and a failed configure. Programs are
# looked up on PATH, which is how a caller hides one.

get_filename_component(LIBC_PROBE_TOOLCHAIN_NAME "${CMAKE_PARENT_LIST_FILE}" NAME_WE)
string(REGEX REPLACE "^toolchain-" "" LIBC_PROBE_TOOLCHAIN_NAME "${LIBC_PROBE_TOOLCHAIN_NAME}")

# The one message every missing piece produces; scripts/matrix prints it as the skip line.
macro(libc_probe_missing what package)
    list(JOIN LIBC_PROBE_DEBIAN_PACKAGES " " _packages)
    message(FATAL_ERROR
        "${LIBC_PROBE_TOOLCHAIN_NAME}: ${what} not found; install the Debian package ${package} "
        "(this library needs: ${_packages})")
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

# libc_probe_glibc_under_qemu(<triplet> <processor> <qemu-arch>): Debian's cross compiler for
# <triplet>, linked dynamically against that architecture's glibc, run by qemu-user with the
# cross sysroot as its prefix. The statically linked qemu leaves LD_PRELOAD alone, so the
# environment's preload reaches the guest program's own loader, not qemu's.
macro(libc_probe_glibc_under_qemu triplet processor qemu_arch)
    libc_probe_require_program(_cc ${triplet}-gcc gcc-${triplet})
    libc_probe_require_program(_cxx ${triplet}-g++ g++-${triplet})
    libc_probe_require_file(_libc g++-${triplet} /usr/${triplet}/lib/libc.so.6)
    libc_probe_require_program(_qemu qemu-${qemu_arch}-static qemu-user-static)

    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_SYSTEM_PROCESSOR ${processor})
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
    set(CMAKE_CROSSCOMPILING_EMULATOR "${_qemu}" -L /usr/${triplet})

    # glibc's libc.so.6, run as a program, prints its release.
    libc_probe_version_from("release version ([0-9]+(\\.[0-9]+)+)" "${_qemu}" -L /usr/${triplet} "${_libc}")
endmacro()

# libc_probe_mingw_under_wine(): mingw-w64's 64-bit cross compiler, the program run by Wine
# through run-wine in a Wine prefix of the build tree's own, which configure creates.
macro(libc_probe_mingw_under_wine)
    libc_probe_require_program(_cc x86_64-w64-mingw32-gcc gcc-mingw-w64-x86-64)
    libc_probe_require_program(_cxx x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64)
    libc_probe_require_program(_objdump x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64)
    libc_probe_require_file(_wine wine64 /usr/lib/wine/wine64)
    libc_probe_require_file(_wineserver wine64 /usr/lib/wine/wineserver64)

    set(CMAKE_SYSTEM_NAME Windows)
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
    set(_wine_prefix "${CMAKE_BINARY_DIR}/wine-prefix")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/run-wine" "${_wine}" "${_wineserver}" "${_wine_prefix}")
    set(LIBC_PROBE_SETUP_COMMAND
        "${CMAKE_CURRENT_LIST_DIR}/run-wine" --create "${_wine}" "${_wineserver}" "${_wine_prefix}")
    # The routines that are Wine's come from its msvcrt.dll; Wine's version stands for them.
    libc_probe_version_from("^wine-([^ \n]+)" "${_wine}" --version)
endmacro()
