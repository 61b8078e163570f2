# Helpers the toolchain-<name>.cmake files share: find what a library build needs, or stop naming the package.
#
# A toolchain file is its library's entry in the registry: everything else learns the library's facts
# (its Debian packages, its release root's packages, emulator, objdump, probed routines, whether it is
# the reference) from what the file states here, through a build's facts file or through
# cmake/list-libraries.cmake, which reads the file with LIBC_PROBE_LIST_ONLY set.
#
# scripts/matrix also runs a toolchain file on its own (through cmake/detect-toolchain.cmake) to learn
# whether its library is present, so one set of checks decides both the matrix's skip and a failed
# configure. Programs are looked up on PATH, which is how a caller hides one.

set(LIBC_PROBE_TOOLCHAIN_PATH "${CMAKE_PARENT_LIST_FILE}")
set(LIBC_PROBE_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")
get_filename_component(LIBC_PROBE_TOOLCHAIN_NAME "${CMAKE_PARENT_LIST_FILE}" NAME_WE)
string(REGEX REPLACE "^toolchain-" "" LIBC_PROBE_TOOLCHAIN_NAME "${LIBC_PROBE_TOOLCHAIN_NAME}")

# What the calls below gather, afresh at each reading (CMake reads a toolchain file more than once).
set(LIBC_PROBE_DEBIAN_PACKAGES)
set(LIBC_PROBE_RELEASE "")
set(LIBC_PROBE_RELEASE_PACKAGES)
set(LIBC_PROBE_REQUIRES)
set(LIBC_PROBE_EMULATOR_VERSION_COMMAND)
set(LIBC_PROBE_OBJDUMP "")
set(LIBC_PROBE_REFERENCE OFF)
set(LIBC_PROBE_PE_IMPORTS)
set(LIBC_PROBE_OPTIONS)
set(LIBC_PROBE_CONFIGURATION)
set(LIBC_PROBE_UNLABELLED)
set(LIBC_PROBE_INT_BITS 32)
set(LIBC_PROBE_EXTENDED_DOES_NOT_FIT "")
set(LIBC_PROBE_STARTUP_SOURCES)
set(LIBC_PROBE_POST_LINK_CHECK)
set(LIBC_PROBE_FOREIGN_PACKAGES)
set(LIBC_PROBE_UNSTABLE_LINES)
set(LIBC_PROBE_UNSTABLE_BECAUSE "")

# The routines the probe calls and the names their calls may bear.
include(${CMAKE_CURRENT_LIST_DIR}/probed-routines.cmake)

# libc_probe_write_if_changed(FILE TEXT): a file the build tree holds for the compilers (a specs
# file), written only when its text changes: CMake reads it at every configure and in each check.
function(libc_probe_write_if_changed file text)
    set(old "")
    if(EXISTS "${file}")
        file(READ "${file}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${file}" "${text}")
    endif()
endfunction()

# libc_probe_packages(<debian-package>...): packages the library needs that no check below names.
function(libc_probe_packages)
    set(_packages ${LIBC_PROBE_DEBIAN_PACKAGES} ${ARGN})
    list(REMOVE_DUPLICATES _packages)
    set(LIBC_PROBE_DEBIAN_PACKAGES "${_packages}" PARENT_SCOPE)
endfunction()

# libc_probe_detect_note(<kind> <path or name> [<answer>]): in scripts/matrix's toolchain check
# (LIBC_PROBE_DETECT_NOTES set), one line of what the check looked at and found, tab-separated: the
# matrix keeps a check's answer under these and asks again once any of them changed
# (scripts/matrixlib/toolchain_checks.py). Kinds: program (a name looked up on PATH, its resolved
# path), present and absent (a file), file (a file that was read or run), root (a release root).
function(libc_probe_detect_note)
    if(DEFINED LIBC_PROBE_DETECT_NOTES AND NOT LIBC_PROBE_LIST_ONLY)
        list(JOIN ARGN "\t" _line)
        file(APPEND "${LIBC_PROBE_DETECT_NOTES}" "${_line}\n")
    endif()
endfunction()

# The one message every missing piece produces. When LIBC_PROBE_MISSING_FILE is set, the message is
# also written there, alone: that file, not CMake's error layout, is what scripts/matrix reads as its
# skip line. The packages named are the whole list, read from the toolchain file in list-only mode,
# since a configure stops at the first missing piece.
macro(libc_probe_missing what package)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DLIBC_PROBE_TOOLCHAIN=${LIBC_PROBE_TOOLCHAIN_PATH}"
            -DLIBC_PROBE_PACKAGES_ONLY=ON -P "${LIBC_PROBE_CMAKE_DIR}/list-libraries.cmake"
        OUTPUT_QUIET ERROR_VARIABLE _packages RESULT_VARIABLE _listed ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT _listed EQUAL 0)
        list(JOIN LIBC_PROBE_DEBIAN_PACKAGES " " _packages)
    endif()
    string(CONCAT _missing "${LIBC_PROBE_TOOLCHAIN_NAME}: ${what} not found; "
        "install the Debian package ${package} (this library needs: ${_packages})")
    if(DEFINED LIBC_PROBE_MISSING_FILE)
        file(WRITE "${LIBC_PROBE_MISSING_FILE}" "${_missing}\n")
    endif()
    message(FATAL_ERROR "${_missing}")
endmacro()

# libc_probe_require_program(<var> <program> <debian-package>): <var> = <program>'s resolved path.
# In list-only mode (LIBC_PROBE_LIST_ONLY) nothing is looked up and <var> is the bare program name.
function(libc_probe_require_program var program package)
    libc_probe_packages(${package})
    set(LIBC_PROBE_DEBIAN_PACKAGES "${LIBC_PROBE_DEBIAN_PACKAGES}" PARENT_SCOPE)
    set(LIBC_PROBE_REQUIRES ${LIBC_PROBE_REQUIRES} "program=${program}=${package}" PARENT_SCOPE)
    if(LIBC_PROBE_LIST_ONLY)
        set(${var} "${program}" PARENT_SCOPE)
        return()
    endif()
    find_program(_found NAMES ${program} NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    if(NOT _found)
        libc_probe_missing("the program ${program}" ${package})
    endif()
    # Resolved, so a PATH made of symbolic links leaves no dangling compiler path in a cache.
    file(REAL_PATH "${_found}" _found)
    libc_probe_detect_note(program "${program}" "${_found}")
    set(${var} "${_found}" PARENT_SCOPE)
endfunction()

# libc_probe_require_file(<var> <debian-package> <candidates>...): <var> = first candidate that exists
# (in list-only mode, the first candidate).
function(libc_probe_require_file var package)
    libc_probe_packages(${package})
    set(LIBC_PROBE_DEBIAN_PACKAGES "${LIBC_PROBE_DEBIAN_PACKAGES}" PARENT_SCOPE)
    set(_first "")
    list(LENGTH ARGN _count)
    if(_count GREATER 0)
        list(GET ARGN 0 _first)
    endif()
    set(LIBC_PROBE_REQUIRES ${LIBC_PROBE_REQUIRES} "file=${_first}=${package}" PARENT_SCOPE)
    if(LIBC_PROBE_LIST_ONLY)
        set(${var} "${_first}" PARENT_SCOPE)
        return()
    endif()
    foreach(candidate IN LISTS ARGN)
        if(EXISTS "${candidate}")
            libc_probe_detect_note(present "${candidate}")
            set(${var} "${candidate}" PARENT_SCOPE)
            return()
        endif()
        libc_probe_detect_note(absent "${candidate}")
    endforeach()
    list(JOIN ARGN " or " _where)
    libc_probe_missing("${_where}" ${package})
endfunction()

# libc_probe_require_root_file(<var> <debian-package> <path>): <path> inside the release root (see
# libc_probe_release_root), which scripts/make-release-roots installs <debian-package> into;
# <var> = <path> as the root's programs see it.
function(libc_probe_require_root_file var package path)
    set(_packages ${LIBC_PROBE_RELEASE_PACKAGES} ${package})
    list(REMOVE_DUPLICATES _packages)
    set(LIBC_PROBE_RELEASE_PACKAGES "${_packages}" PARENT_SCOPE)
    set(LIBC_PROBE_REQUIRES ${LIBC_PROBE_REQUIRES} "root-file=${path}=${package}" PARENT_SCOPE)
    set(${var} "${path}" PARENT_SCOPE)
    if(NOT LIBC_PROBE_LIST_ONLY AND NOT EXISTS "${_root}${path}")
        libc_probe_missing("${_root}${path}"
            "${package} (in the ${LIBC_PROBE_RELEASE} root; scripts/install-libraries)")
    endif()
    libc_probe_detect_note(present "${_root}${path}")
endfunction()

# libc_probe_root_of(<var> <name>): <var> = the folder cmake/release-root/enter --root-of <name> names
# (a release's root, the foreign packages' cache, a source build's), asked once per cmake instance:
# this file is read again for each toolchain file that scripts/matrix's one check process reads, and
# the answer is a constant of the script.
function(libc_probe_root_of var name)
    get_property(_asked GLOBAL PROPERTY "LIBC_PROBE_ROOT_OF ${LIBC_PROBE_CMAKE_DIR} ${name}" SET)
    if(NOT _asked)
        execute_process(COMMAND "${LIBC_PROBE_CMAKE_DIR}/release-root/enter" --root-of ${name}
            OUTPUT_VARIABLE _root OUTPUT_STRIP_TRAILING_WHITESPACE)
        set_property(GLOBAL PROPERTY "LIBC_PROBE_ROOT_OF ${LIBC_PROBE_CMAKE_DIR} ${name}" "${_root}")
    endif()
    get_property(_root GLOBAL PROPERTY "LIBC_PROBE_ROOT_OF ${LIBC_PROBE_CMAKE_DIR} ${name}")
    set(${var} "${_root}" PARENT_SCOPE)
endfunction()

# Where scripts/install-libraries unpacks Debian's packages of other architectures (dpkg-deb -x, not
# installed: some are not Multi-Arch), a folder per architecture, beside the release roots; where that
# cache lies is cmake/release-root/enter's to say.
libc_probe_root_of(LIBC_PROBE_FOREIGN_CACHE foreign)

# libc_probe_require_foreign_file(<var> <debian-architecture> <debian-package> <path>): <path> of
# <debian-package> as built for <debian-architecture>, which scripts/install-libraries fetches
# (apt-get download) and unpacks into that architecture's folder; <var> = where <path> is there.
# The registry lists each such package with its architecture and folder (foreign_packages).
function(libc_probe_require_foreign_file var architecture package path)
    set(_packages ${LIBC_PROBE_FOREIGN_PACKAGES} "${architecture}:${package}")
    list(REMOVE_DUPLICATES _packages)
    set(LIBC_PROBE_FOREIGN_PACKAGES "${_packages}" PARENT_SCOPE)
    set(LIBC_PROBE_REQUIRES ${LIBC_PROBE_REQUIRES} "foreign-file=${path}=${architecture}:${package}" PARENT_SCOPE)
    set(_full "${LIBC_PROBE_FOREIGN_CACHE}/${architecture}${path}")
    set(${var} "${_full}" PARENT_SCOPE)
    if(NOT LIBC_PROBE_LIST_ONLY AND NOT EXISTS "${_full}")
        libc_probe_missing("${_full}" "${package} for ${architecture} (scripts/install-libraries unpacks it there)")
    endif()
    libc_probe_detect_note(present "${_full}")
endfunction()

# libc_probe_emulator(<program> [<argument>...] [VERSION <command>...]): the command that runs the
# probe (CMAKE_CROSSCOMPILING_EMULATOR) and the one that prints the emulator's version, by default
# `<program> --version` (a runner that starts another program names that program's here).
function(libc_probe_emulator)
    cmake_parse_arguments(PARSE_ARGV 0 _e "" "" "VERSION")
    list(GET _e_UNPARSED_ARGUMENTS 0 _program)
    if(NOT _e_VERSION)
        set(_e_VERSION "${_program}" --version)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR "${_e_UNPARSED_ARGUMENTS}" PARENT_SCOPE)
    set(LIBC_PROBE_EMULATOR_VERSION_COMMAND "${_e_VERSION}" PARENT_SCOPE)
endfunction()

# libc_probe_checks_compile_only(): CMake's compiler checks compile without linking, for a target (or
# a C++ runtime) the compiler cannot link a plain program for.
macro(libc_probe_checks_compile_only)
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
endmacro()

# How configure asks the library for its version: a command, and a regex whose first group is the version.
function(libc_probe_version_from regex)
    set(LIBC_PROBE_VERSION_REGEX "${regex}" PARENT_SCOPE)
    set(LIBC_PROBE_VERSION_COMMAND "${ARGN}" PARENT_SCOPE)
endfunction()

# glibc's libc.so.6, run as a program (by the command given), prints its release.
function(libc_probe_glibc_version)
    libc_probe_version_from("release version ([0-9]+(\\.[0-9]+)+)" ${ARGN})
    set(LIBC_PROBE_VERSION_REGEX "${LIBC_PROBE_VERSION_REGEX}" PARENT_SCOPE)
    set(LIBC_PROBE_VERSION_COMMAND "${LIBC_PROBE_VERSION_COMMAND}" PARENT_SCOPE)
endfunction()

# libc_probe_picolibc_version(<compiler> <picolibc.specs>): the version picolibc.h defines.
function(libc_probe_picolibc_version compiler specs)
    libc_probe_version_from("__PICOLIBC_VERSION__ \"([^\"]+)\""
        "${compiler}" --specs=${specs} -dM -E -include picolibc.h -x c /dev/null)
    set(LIBC_PROBE_VERSION_REGEX "${LIBC_PROBE_VERSION_REGEX}" PARENT_SCOPE)
    set(LIBC_PROBE_VERSION_COMMAND "${LIBC_PROBE_VERSION_COMMAND}" PARENT_SCOPE)
endfunction()

# libc_probe_properties(LINKAGE dynamic|static INTERPOSABLE ON|OFF [BECAUSE <reason>] [POSIX_LINES ON|OFF]
#                       [MACHINE <what the emulator runs the probe on>] [OPTIONS <switch>...]
#                       [CONFIGURATION <SETTING>=y|n...] [UNLABELLED <label>...] [INT_BITS 16|32]
#                       [EXTENDED_DOES_NOT_FIT <why>] [ANNEX_F ON|OFF] [REFERENCE])
# What the library build is, stated once; tests/CMakeLists.txt picks the suites from these and the
# facts file hands them to scripts/matrix.
#   LINKAGE       how the probe is linked to the C library.
#   INTERPOSABLE  ON when every probed routine is imported from the shared C library, so the import
#                 checks apply and stand-ins preloaded ahead of the library answer instead; OFF needs
#                 BECAUSE, one line saying why not.
#   POSIX_LINES   ON when the library writes what POSIX fixes on every line that POSIX fixes (checked
#                 by the PosixLines suite); OFF (the default) makes a difference there a finding.
#   MACHINE       for an emulated build: the board and CPU the emulator gives the probe.
#   OPTIONS       the build options that set this build apart from its library's default build (a
#                 switch its users turn on, such as newlib-nano's -u _printf_float), as given to the
#                 compiler, or for a library built here from its source package as given to its
#                 configure (scripts/make-source-builds passes those); the library's name says so too.
#                 The toolchain file still passes the compiler's.
#   CONFIGURATION for a library built here from its source package: the settings of its build
#                 configuration that matter to the probe (on or off), the ones changed from the
#                 library's default configuration and the notable defaults kept. The source build
#                 (scripts/make-source-builds) applies them and fails unless the result has them all.
#   UNLABELLED    the labels of first-probe lines the library writes without their label (its printf
#                 eats the label's text); the Transcript suite takes the line in their place there,
#                 and fails when the library writes the label after all.
#   INT_BITS      the width of the target's int (32 unless stated; 16 on an 8-bit AVR), which changes
#                 what the first probe's lines show (%x of -1945 is f867); configure checks it.
#   EXTENDED_DOES_NOT_FIT  the extended probe is too big for the target's memory (one line saying
#                 how): its transcript tests give way to one that holds the link to failing so.
#   ANNEX_F       ON where the library promises Annex F (IEC 60559) to this build's programs, as glibc's
#                 stdc-predef.h does by defining __STDC_IEC_559__ where the compiler's floating point
#                 allows it; libc-compare then holds it to the extended probe's annex-f rows. OFF (the
#                 default) where the library makes no such promise, whatever the compiler defines.
#   REFERENCE     the library the others are set against (the matrix lists it first); exactly one has it.
function(libc_probe_properties)
    cmake_parse_arguments(PARSE_ARGV 0 _p "REFERENCE" "LINKAGE;INTERPOSABLE;BECAUSE;POSIX_LINES;MACHINE;INT_BITS;EXTENDED_DOES_NOT_FIT;ANNEX_F" "OPTIONS;CONFIGURATION;UNLABELLED")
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
    if(NOT DEFINED _p_ANNEX_F)
        set(_p_ANNEX_F OFF)
    elseif(NOT _p_ANNEX_F MATCHES "^(ON|OFF)$")
        message(FATAL_ERROR "${_where}: ANNEX_F must be ON or OFF, not '${_p_ANNEX_F}'")
    endif()
    foreach(_setting IN LISTS _p_CONFIGURATION)
        if(NOT _setting MATCHES "^[A-Za-z_][A-Za-z0-9_]*=(y|n)$")
            message(FATAL_ERROR "${_where}: CONFIGURATION takes SETTING=y or SETTING=n, not '${_setting}'")
        endif()
    endforeach()
    if(NOT DEFINED _p_INT_BITS)
        set(_p_INT_BITS 32)
    elseif(NOT _p_INT_BITS MATCHES "^(16|32)$")
        message(FATAL_ERROR "${_where}: INT_BITS must be 16 or 32, not '${_p_INT_BITS}'")
    endif()
    set(LIBC_PROBE_INT_BITS "${_p_INT_BITS}" PARENT_SCOPE)
    set(LIBC_PROBE_EXTENDED_DOES_NOT_FIT "${_p_EXTENDED_DOES_NOT_FIT}" PARENT_SCOPE)
    set(LIBC_PROBE_LINKAGE "${_p_LINKAGE}" PARENT_SCOPE)
    set(LIBC_PROBE_INTERPOSABLE "${_p_INTERPOSABLE}" PARENT_SCOPE)
    set(LIBC_PROBE_NOT_INTERPOSABLE_BECAUSE "${_p_BECAUSE}" PARENT_SCOPE)
    set(LIBC_PROBE_POSIX_LINES "${_p_POSIX_LINES}" PARENT_SCOPE)
    set(LIBC_PROBE_ANNEX_F "${_p_ANNEX_F}" PARENT_SCOPE)
    set(LIBC_PROBE_MACHINE "${_p_MACHINE}" PARENT_SCOPE)
    set(LIBC_PROBE_REFERENCE "${_p_REFERENCE}" PARENT_SCOPE)
    set(LIBC_PROBE_OPTIONS "${_p_OPTIONS}" PARENT_SCOPE)
    set(LIBC_PROBE_CONFIGURATION "${_p_CONFIGURATION}" PARENT_SCOPE)
    set(LIBC_PROBE_UNLABELLED "${_p_UNLABELLED}" PARENT_SCOPE)
endfunction()

# libc_probe_unstable_lines(<reason> <label>...): a known fault of the build: its lines that start with
# one of the labels (the text before the result, "#3d  =:") differ from run to run and may take the
# lines after them with them, for <reason>. The shape tests (Transcript, ProcessContract) hold every
# other line to what they hold any build to; the registry lists them (unstable_lines).
function(libc_probe_unstable_lines reason)
    if(NOT reason OR NOT ARGN)
        message(FATAL_ERROR "cmake/toolchain-${LIBC_PROBE_TOOLCHAIN_NAME}.cmake: "
            "libc_probe_unstable_lines needs a reason and at least one label")
    endif()
    set(LIBC_PROBE_UNSTABLE_BECAUSE "${reason}" PARENT_SCOPE)
    set(LIBC_PROBE_UNSTABLE_LINES "${ARGN}" PARENT_SCOPE)
endfunction()

# libc_probe_glibc_under_qemu(<triplet> <processor> <qemu-arch> [<C library's file>] [NO_ANNEX_F]): Debian's
# cross compiler for <triplet>, linked dynamically against that architecture's glibc, run by
# qemu-user with the cross sysroot as its prefix. The C library is libc.so.6 unless named (alpha's
# is libc.so.6.1). The statically linked qemu leaves LD_PRELOAD alone, so the environment's preload
# reaches the guest program's own loader, not qemu's. glibc promises Annex F (its stdc-predef.h defines
# __STDC_IEC_559__) wherever the compiler's floating point is IEC 60559's; NO_ANNEX_F for a target
# whose compiler says it is not (__GCC_IEC_559 0, as with soft float), where glibc promises nothing.
macro(libc_probe_glibc_under_qemu triplet processor qemu_arch)
    set(_libc_file libc.so.6)
    set(_annex_f ON)
    set(_glibc_rest ${ARGN})
    # list(FIND), not IN_LIST: a toolchain file read by cmake -P has no policy set that allows it.
    list(FIND _glibc_rest NO_ANNEX_F _no_annex_f)
    if(_no_annex_f GREATER -1)
        list(REMOVE_ITEM _glibc_rest NO_ANNEX_F)
        set(_annex_f OFF)
    endif()
    if(NOT "${_glibc_rest}" STREQUAL "")
        set(_libc_file "${_glibc_rest}")
    endif()
    libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON ANNEX_F ${_annex_f}
        MACHINE "qemu-${qemu_arch} user mode, its default CPU")
    libc_probe_require_program(_cc ${triplet}-gcc gcc-${triplet})
    libc_probe_require_program(_cxx ${triplet}-g++ g++-${triplet})
    libc_probe_require_file(_libc g++-${triplet} /usr/${triplet}/lib/${_libc_file})
    libc_probe_require_program(_qemu qemu-${qemu_arch}-static qemu-user-static)

    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_SYSTEM_PROCESSOR ${processor})
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
    libc_probe_emulator("${_qemu}" -L /usr/${triplet})
    libc_probe_glibc_version("${_qemu}" -L /usr/${triplet} "${_libc}")
endmacro()

# libc_probe_wine_prefix(<var> <wine64>): where the Windows builds' Wine prefix is. Making one takes
# seconds, mostly waiting on Wine's services, so every build shares one per user and Wine version:
# $XDG_CACHE_HOME/libc-probe/wine-<version> (~/.cache by default), made once by run-wine --create
# under a lock. Wine refuses a prefix its user does not own, hence one per user; a new Wine gets a
# new one, as Wine would otherwise update the old one during a probe run. LIBC_PROBE_WINE_PREFIX
# names another (a fresh one for a test); with no home folder, the build tree has its own.
function(libc_probe_wine_prefix var wine)
    if(LIBC_PROBE_WINE_PREFIX)
        if(NOT IS_ABSOLUTE "${LIBC_PROBE_WINE_PREFIX}")
            message(FATAL_ERROR "LIBC_PROBE_WINE_PREFIX must be an absolute path, not '${LIBC_PROBE_WINE_PREFIX}'")
        endif()
        set(${var} "${LIBC_PROBE_WINE_PREFIX}" PARENT_SCOPE)
        return()
    endif()
    set(_cache "$ENV{XDG_CACHE_HOME}")
    if(NOT IS_ABSOLUTE "${_cache}")
        set(_cache "")
        if(IS_ABSOLUTE "$ENV{HOME}")
            set(_cache "$ENV{HOME}/.cache")
        endif()
    endif()
    set(_said "")
    if(EXISTS "${wine}" AND NOT LIBC_PROBE_LIST_ONLY)
        libc_probe_detect_note(file "${wine}")
        execute_process(COMMAND "${wine}" --version OUTPUT_VARIABLE _said ERROR_QUIET RESULT_VARIABLE _status)
        if(NOT _status EQUAL 0)
            set(_said "")
        endif()
    endif()
    # "wine-8.0 (Debian 8.0~repack-4)" names wine-8.0-Debian-8.0~repack-4: a package update is a new Wine.
    string(REGEX REPLACE "[^A-Za-z0-9.~+_-]+" "-" _version "${_said}")
    string(REGEX REPLACE "^-+|-+$" "" _version "${_version}")
    if(_cache STREQUAL "" OR NOT _version MATCHES "^wine-")
        set(${var} "${CMAKE_BINARY_DIR}/wine-prefix" PARENT_SCOPE)
    else()
        set(${var} "${_cache}/libc-probe/${_version}" PARENT_SCOPE)
    endif()
endfunction()

# libc_probe_mingw_under_wine([<runtime DLL>]): mingw-w64's 64-bit cross compiler, the program run
# by Wine through run-wine in a Wine prefix that configure creates (libc_probe_wine_prefix). The
# C runtime is msvcrt.dll unless named (ucrtbase.dll), and is Wine's implementation of it.
macro(libc_probe_mingw_under_wine)
    set(_runtime_dll msvcrt.dll)
    if(NOT "${ARGN}" STREQUAL "")
        set(_runtime_dll "${ARGN}")
    endif()
    # POSIX_LINES OFF: every line ends in CRLF, so none matches POSIX's text byte for byte.
    libc_probe_properties(LINKAGE dynamic INTERPOSABLE OFF
        BECAUSE "a Windows program: no ELF imports to list and no LD_PRELOAD; the PE import table is recorded instead"
        MACHINE "Wine (64-bit) on this CPU, with Wine's own implementation of ${_runtime_dll}, not Microsoft's")
    libc_probe_require_program(_cc x86_64-w64-mingw32-gcc gcc-mingw-w64-x86-64)
    libc_probe_require_program(_cxx x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64)
    # It reads the program's PE import table, which readelf cannot.
    libc_probe_require_program(_objdump x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64)
    set(LIBC_PROBE_OBJDUMP "${_objdump}")
    libc_probe_require_file(_wine wine64 /usr/lib/wine/wine64)
    libc_probe_require_file(_wineserver wine64 /usr/lib/wine/wineserver64)

    set(CMAKE_SYSTEM_NAME Windows)
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
    libc_probe_wine_prefix(_wine_prefix "${_wine}")
    libc_probe_emulator("${CMAKE_CURRENT_LIST_DIR}/run-wine" "${_wine}" "${_wineserver}" "${_wine_prefix}"
        VERSION "${_wine}" --version)
    set(LIBC_PROBE_SETUP_COMMAND
        "${CMAKE_CURRENT_LIST_DIR}/run-wine" --create "${_wine}" "${_wineserver}" "${_wine_prefix}")
    # The routines that are Wine's come from its msvcrt.dll; Wine's version stands for them.
    libc_probe_version_from("^(wine-[^ \n]+)" "${_wine}" --version)
endmacro()

# libc_probe_pe_imports(<routine> <dll> <entry> [<routine> <dll> <entry>...]): where a Windows
# build takes each probed routine from: the DLL and the entry of its export table that the program's
# import table must name. Every probed routine is mapped, once. The build fails unless the linked
# probe imports each and defines none of the other names its call may bear (cmake/check-pe-imports,
# run after the link); the registry and the facts file record the map as pe_imports. Needs
# LIBC_PROBE_OBJDUMP (libc_probe_mingw_under_wine sets it).
function(libc_probe_pe_imports)
    set(_where "cmake/toolchain-${LIBC_PROBE_TOOLCHAIN_NAME}.cmake: libc_probe_pe_imports")
    list(LENGTH ARGN _count)
    math(EXPR _rest "${_count} % 3")
    if(_count EQUAL 0 OR NOT _rest EQUAL 0)
        message(FATAL_ERROR "${_where}: expected <routine> <dll> <entry> triples, got: ${ARGN}")
    endif()
    set(_map)
    set(_mapped)
    set(_excluded)
    math(EXPR _last "${_count} - 1")
    foreach(_i RANGE 0 ${_last} 3)
        math(EXPR _j "${_i} + 1")
        math(EXPR _k "${_i} + 2")
        list(GET ARGN ${_i} _routine)
        list(GET ARGN ${_j} _dll)
        list(GET ARGN ${_k} _entry)
        # list(FIND), not IN_LIST: scripts/matrix reads toolchain files in a script without policies.
        list(FIND LIBC_PROBE_ROUTINES "${_routine}" _known)
        list(FIND _mapped "${_routine}" _seen)
        if(_known EQUAL -1)
            message(FATAL_ERROR "${_where}: ${_routine} is no probed routine (${LIBC_PROBE_ROUTINES})")
        endif()
        if(NOT _seen EQUAL -1)
            message(FATAL_ERROR "${_where}: ${_routine} is mapped twice")
        endif()
        if(NOT _dll MATCHES "^[A-Za-z0-9_.-]+\\.dll$" OR NOT _entry MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
            message(FATAL_ERROR "${_where}: ${_routine}: '${_dll}' is no DLL name or '${_entry}' no entry name")
        endif()
        list(APPEND _mapped ${_routine})
        list(APPEND _map "${_routine}=${_dll}:${_entry}")
        # The other names a call of the routine may bear are other implementations of it
        # (mingw's own __mingw_vfprintf): the program must define none of them.
        libc_probe_routine_names(_names ${_routine})
        list(REMOVE_ITEM _names ${_routine} __imp_${_routine} ${_entry})
        list(TRANSFORM _names PREPEND "${_routine}=!")
        list(APPEND _excluded ${_names})
    endforeach()
    foreach(_routine IN LISTS LIBC_PROBE_ROUTINES)
        list(FIND _mapped "${_routine}" _seen)
        if(_seen EQUAL -1)
            message(FATAL_ERROR "${_where}: ${_routine} is not mapped; every probed routine is")
        endif()
    endforeach()
    if(NOT LIBC_PROBE_OBJDUMP)
        message(FATAL_ERROR "${_where}: no LIBC_PROBE_OBJDUMP to read the import table with")
    endif()
    set(LIBC_PROBE_PE_IMPORTS "${_map}" PARENT_SCOPE)
    set(LIBC_PROBE_POST_LINK_CHECK
        "${LIBC_PROBE_CMAKE_DIR}/check-pe-imports" "${LIBC_PROBE_OBJDUMP}" ${_map} ${_excluded} PARENT_SCOPE)
endfunction()

# libc_probe_release_root(<release>): the compilers of a root of Debian <release>, which
# scripts/make-release-roots builds (with every package the libraries of that release name),
# entered through cmake/release-root/<release>/ (named after the root's programs); the probe runs
# there too, through run-program. _root is the root's folder.
macro(libc_probe_release_root release)
    set(LIBC_PROBE_RELEASE ${release})
    libc_probe_require_program(_debootstrap debootstrap debootstrap)
    libc_probe_require_program(_unshare unshare util-linux)
    libc_probe_require_program(_chroot chroot coreutils)
    libc_probe_root_of(_root ${release})
    if(NOT LIBC_PROBE_LIST_ONLY)
        execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/release-root/enter" --is-complete ${release}
            RESULT_VARIABLE _incomplete)
        if(_incomplete)
            libc_probe_missing("a complete ${release} root at ${_root}"
                "debootstrap (scripts/install-libraries builds the ${release} root)")
        endif()
        libc_probe_detect_note(root "${_root}")
    endif()
    # Every root has a C compiler and glibc's headers: the wrappers below, the check programs.
    set(LIBC_PROBE_RELEASE_PACKAGES gcc g++ libc6-dev)
    set(_wrappers "${CMAKE_CURRENT_LIST_DIR}/release-root/${release}")
    # Not resolved: each wrapper knows the root and the program by the name it is called by.
    set(CMAKE_C_COMPILER "${_wrappers}/gcc")
    set(CMAKE_CXX_COMPILER "${_wrappers}/g++")
    # The root's programs need its own C library, which may be newer than this machine's.
    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
    libc_probe_emulator("${_wrappers}/run-program")
endmacro()

# libc_probe_musl_in_release_root(<release>): musl of a Debian release, dynamic through its loader,
# compiled and run in that release's root.
macro(libc_probe_musl_in_release_root release)
    libc_probe_release_root(${release})
    # The root's specs file swaps glibc's headers, start files, libraries and loader for musl's.
    libc_probe_require_root_file(_specs musl-dev /usr/lib/x86_64-linux-musl/musl-gcc.specs)
    set(CMAKE_C_FLAGS_INIT "-specs=${_specs}")
    set(CMAKE_CXX_FLAGS_INIT "-specs=${_specs}")
    # The tests' stand-ins are preloaded into the host shell that enters the root as well as into the
    # probe; linked with no libc.so of their own (a linker script on the host, not a library), they load
    # in both and take printf and the rest from whichever C library the process runs on.
    set(CMAKE_SHARED_LINKER_FLAGS_INIT "-nostdlib")
    # g++ would link glibc's libstdc++ into the check programs; compile them without linking instead.
    libc_probe_checks_compile_only()
    # The loader run with no program prints its version (on stderr, with status 1).
    libc_probe_version_from("Version ([0-9.]+)" ${CMAKE_CROSSCOMPILING_EMULATOR} /lib/ld-musl-x86_64.so.1)
endmacro()

# libc_probe_source_build(<var> <debian-source-package>): the C library that scripts/make-source-builds
# builds from <debian-source-package> into the root-owned cache beside the release roots, a folder named
# after this library (include/, lib/, and .libc-probe-source-version: the package version it was built
# from). <var> = that folder.
macro(libc_probe_source_build var package)
    libc_probe_packages(${package})
    # The cache's place is cmake/release-root/enter's to say.
    libc_probe_root_of(${var} ${LIBC_PROBE_TOOLCHAIN_NAME})
    set(LIBC_PROBE_REQUIRES ${LIBC_PROBE_REQUIRES} "source-build=${${var}}=${package}")
    if(NOT LIBC_PROBE_LIST_ONLY AND NOT EXISTS "${${var}}/.libc-probe-source-version")
        libc_probe_missing("${${var}}/.libc-probe-source-version"
            "${package} (scripts/install-libraries builds ${LIBC_PROBE_TOOLCHAIN_NAME} from it)")
    endif()
    libc_probe_detect_note(file "${${var}}/.libc-probe-source-version")
endmacro()

# libc_probe_llvmlibc_overlay(<archive>): LLVM libc's archive linked ahead of glibc, every routine
# it defines winning. glibc's <stdio.h> renames sscanf to __isoc99_sscanf (__isoc23_sscanf from
# glibc 2.38 for C++), which LLVM libc does not define; both are bound to the archive's sscanf.
macro(libc_probe_llvmlibc_overlay archive)
    set(CMAKE_C_STANDARD_LIBRARIES "${archive}")
    set(CMAKE_CXX_STANDARD_LIBRARIES "${archive}")
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--defsym=__isoc99_sscanf=sscanf,--defsym=__isoc23_sscanf=sscanf")
endmacro()

# libc_probe_picolibc_mps2(<picolibc.specs> <qemu-system-arm>): picolibc on the Cortex-M3 of qemu's
# MPS2 AN385 board.
macro(libc_probe_picolibc_mps2 specs qemu)
    set(CMAKE_SYSTEM_NAME Generic)
    set(CMAKE_SYSTEM_PROCESSOR arm)
    set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m3 -mthumb --specs=${specs}")
    set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-m3 -mthumb --specs=${specs}")
    # Semihosted stdio; the hosted start file passes main's status to exit; the board's
    # 4 MiB of SSRAM at 0 and 4 MiB at 0x20000000 replace the linker script's placeholders.
    set(CMAKE_EXE_LINKER_FLAGS_INIT
        "--oslib=semihost --crt0=hosted -Wl,--defsym=__flash=0x0,--defsym=__flash_size=0x400000,--defsym=__ram=0x20000000,--defsym=__ram_size=0x400000")
    libc_probe_checks_compile_only()
    # The board has no program loader of its own; the wrapper puts the console on stdout.
    libc_probe_emulator("${CMAKE_CURRENT_LIST_DIR}/run-mps2-an385" "${qemu}" VERSION "${qemu}" --version)
    libc_probe_picolibc_version("${CMAKE_C_COMPILER}" "${specs}")
endmacro()

# libc_probe_newlib_semihosted([NANO] [MPS2] [OPTIONS <switch>...]): newlib on 32-bit ARM, static, its
# system calls made semihosting calls (rdimon). NANO: newlib's nano build (--specs=nano.specs: its
# headers, its newlib.h among them, when compiling, libc_nano.a when linking). MPS2: built for the
# Cortex-M3 of qemu's MPS2 AN385 board, the board picolibc-arm runs on, with a vector table at 0
# (cmake/cortex-m-vectors.cpp); otherwise an ARMv4T program that qemu-arm serves. OPTIONS: link
# switches of the build's own, stated as its properties' OPTIONS.
macro(libc_probe_newlib_semihosted)
    cmake_parse_arguments(_newlib "NANO;MPS2" "" "OPTIONS" ${ARGN})
    if(_newlib_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "libc_probe_newlib_semihosted: unknown arguments ${_newlib_UNPARSED_ARGUMENTS}")
    endif()
    if(_newlib_MPS2)
        set(_machine "MPS2 AN385 board (qemu-system-arm -M mps2-an385), Cortex-M3")
    else()
        set(_machine "qemu-arm user mode, its default CPU")
    endif()
    libc_probe_properties(LINKAGE static INTERPOSABLE OFF
        BECAUSE "linked statically for a bare-metal target: the routines are part of the program"
        MACHINE "${_machine}" OPTIONS ${_newlib_OPTIONS})
    libc_probe_require_program(_cc arm-none-eabi-gcc gcc-arm-none-eabi)
    libc_probe_require_program(_cxx arm-none-eabi-g++ gcc-arm-none-eabi)
    set(_build_flags)
    if(_newlib_MPS2)
        set(_build_flags -mcpu=cortex-m3 -mthumb)
    endif()
    if(_newlib_NANO)
        libc_probe_require_file(_nano libnewlib-arm-none-eabi /usr/lib/arm-none-eabi/newlib/nano.specs)
        list(APPEND _build_flags --specs=nano.specs)
    endif()
    libc_probe_require_file(_specs libnewlib-arm-none-eabi /usr/lib/arm-none-eabi/newlib/rdimon.specs)
    if(_newlib_MPS2)
        libc_probe_require_program(_qemu qemu-system-arm qemu-system-arm)
    else()
        libc_probe_require_program(_qemu qemu-arm qemu-user)
    endif()

    set(CMAKE_SYSTEM_NAME Generic)
    set(CMAKE_SYSTEM_PROCESSOR arm)
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    list(JOIN _build_flags " " CMAKE_C_FLAGS_INIT)
    set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
    list(JOIN _newlib_OPTIONS " " _options)
    string(STRIP "--specs=rdimon.specs ${_options}" CMAKE_EXE_LINKER_FLAGS_INIT)
    libc_probe_checks_compile_only()
    if(_newlib_MPS2)
        # Linked into every program of the build (probes/CMakeLists.txt), placed where the core looks.
        set(LIBC_PROBE_STARTUP_SOURCES "${CMAKE_CURRENT_LIST_DIR}/cortex-m-vectors.cpp")
        string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--section-start=.vectors=0x0")
        libc_probe_emulator("${CMAKE_CURRENT_LIST_DIR}/run-mps2-an385" "${_qemu}" VERSION "${_qemu}" --version)
    else()
        libc_probe_emulator("${_qemu}")
    endif()
    libc_probe_version_from("_NEWLIB_VERSION \"([^\"]+)\"" "${_cc}" ${_build_flags} -dM -E -include newlib.h -x c /dev/null)
endmacro()

# libc_probe_static_foreign(<library> <debian-architecture> <multiarch-triplet> <qemu-arch>): the
# compilers of a static build against <library> as Debian built it for another architecture
# (unpacked, see libc_probe_require_foreign_file): Debian's <triplet>-gcc and -g++, the program
# run by qemu-user; for i386 the host's multilib gcc and g++ with -m32, the program run natively.
# _flags holds the architecture's compiler flag (-m32) or nothing.
macro(libc_probe_static_foreign library architecture triplet qemu_arch)
    set(CMAKE_SYSTEM_NAME Linux)
    set(_flags)
    if("${architecture}" STREQUAL "i386")
        set(_machine "this CPU, as a 32-bit x86 program")
        libc_probe_require_program(_cc gcc gcc)
        libc_probe_require_program(_cxx g++ g++)
        # The driver answers with a bare name when it has no such file for -m32.
        execute_process(COMMAND "${_cc}" -m32 -print-file-name=crtbeginS.o
            OUTPUT_VARIABLE _crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        libc_probe_require_file(_crtbegin gcc-12-multilib
            "${_crtbegin}" /usr/lib/gcc/x86_64-linux-gnu/12/32/crtbeginS.o)
        set(_flags -m32)
        set(CMAKE_SYSTEM_PROCESSOR i686)
    else()
        set(_machine "qemu-${qemu_arch} user mode, its default CPU")
        libc_probe_require_program(_cc ${triplet}-gcc gcc-${triplet})
        libc_probe_require_program(_cxx ${triplet}-g++ g++-${triplet})
        libc_probe_require_program(_qemu qemu-${qemu_arch}-static qemu-user-static)
        libc_probe_emulator("${_qemu}")
        set(CMAKE_SYSTEM_PROCESSOR ${qemu_arch})
    endif()
    libc_probe_properties(LINKAGE static INTERPOSABLE OFF
        BECAUSE "linked statically: the routines are part of the program" MACHINE "${_machine}")
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    # The host's C++ runtime is not the library's: the checks compile without linking.
    libc_probe_checks_compile_only()
    # The package's upstream version, from what scripts/install-libraries unpacked.
    libc_probe_require_foreign_file(_unpacked ${architecture} ${library} /.libc-probe-packages)
    libc_probe_version_from("${library} ([0-9][0-9.]*[0-9])" "${CMAKE_COMMAND}" -E cat "${_unpacked}")
endmacro()

# libc_probe_musl_foreign(<debian-architecture> <multiarch-triplet> <musl-triplet> <qemu-arch>): musl
# of another architecture, static, through that architecture's musl-gcc.specs with its paths moved
# to where the package is unpacked (a copy in the build tree).
macro(libc_probe_musl_foreign architecture triplet musl_triplet qemu_arch)
    libc_probe_static_foreign(musl-dev ${architecture} ${triplet} ${qemu_arch})
    libc_probe_require_foreign_file(_debian_specs ${architecture} musl-dev /usr/lib/${musl_triplet}/musl-gcc.specs)
    string(REPLACE "/usr/lib/${musl_triplet}/musl-gcc.specs" "" _musl_root "${_debian_specs}")
    set(_specs "${CMAKE_BINARY_DIR}/musl-gcc.specs")
    if(NOT LIBC_PROBE_LIST_ONLY AND NOT CMAKE_SCRIPT_MODE_FILE)
        file(READ "${_debian_specs}" _text)
        string(REPLACE "/usr/lib/${musl_triplet}" "${_musl_root}/usr/lib/${musl_triplet}" _text "${_text}")
        string(REPLACE "/usr/include/${musl_triplet}" "${_musl_root}/usr/include/${musl_triplet}" _text "${_text}")
        libc_probe_write_if_changed("${_specs}" "${_text}")
    endif()
    list(JOIN _flags " " _flags)
    string(STRIP "${_flags} -specs=${_specs}" CMAKE_C_FLAGS_INIT)
    set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
    if("${architecture}" STREQUAL "i386")
        # The specs' link line replaces the driver's own, and with it the -m elf_i386 that -m32 gives.
        string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-m,elf_i386")
    endif()
endmacro()

# libc_probe_dietlibc_foreign(<debian-architecture> <multiarch-triplet> <diet-arch> <qemu-arch>):
# dietlibc of another architecture, static: what `diet gcc` adds, spelled out as for dietlibc-x86_64.
macro(libc_probe_dietlibc_foreign architecture triplet diet_arch qemu_arch)
    libc_probe_static_foreign(dietlibc-dev ${architecture} ${triplet} ${qemu_arch})
    libc_probe_require_foreign_file(_include ${architecture} dietlibc-dev /usr/include/diet)
    set(_diet_lib /usr/lib/${triplet}/diet/lib-${diet_arch})
    libc_probe_require_foreign_file(_start ${architecture} dietlibc-dev ${_diet_lib}/start.o)
    libc_probe_require_foreign_file(_libc ${architecture} dietlibc-dev ${_diet_lib}/libc.a)
    list(JOIN _flags " " _flags)
    string(STRIP "${_flags} -isystem ${_include} -D__dietlibc__" CMAKE_C_FLAGS_INIT)
    # As for dietlibc-x86_64: its <sys/cdefs.h> defines inline away under __STRICT_ANSI__ in C++.
    set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -U__STRICT_ANSI__")
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static ${_start}")
    # A group: libgcc's division by zero on ARM calls dietlibc's raise.
    set(CMAKE_C_STANDARD_LIBRARIES "-Wl,--start-group ${_libc} -lgcc -Wl,--end-group")
    set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
endmacro()

# libc_probe_klibc_foreign(<debian-architecture> <multiarch-triplet> <qemu-arch>): klibc of another
# architecture, static, compiled and linked as that architecture's klcc would (its settings are read
# from the klcc script, whose own paths are those of an installed package): its flags (-mregparm=3 on
# i386, -fno-pic -mno-abicalls -G 0 on mips), its headers, with the kernel's headers of that
# architecture beside them, and its start file, libc.a and libgcc. C++ gets klibc-x86_64's prelude.
macro(libc_probe_klibc_foreign architecture triplet qemu_arch)
    libc_probe_static_foreign(libklibc-dev ${architecture} ${triplet} ${qemu_arch})
    libc_probe_require_foreign_file(_klcc ${architecture} libklibc-dev /usr/bin/klcc)
    libc_probe_require_foreign_file(_crt0 ${architecture} libklibc-dev /usr/lib/klibc/lib/crt0.o)
    libc_probe_require_foreign_file(_libc ${architecture} libklibc-dev /usr/lib/klibc/lib/libc.a)
    libc_probe_require_foreign_file(_include ${architecture} libklibc-dev /usr/lib/klibc/include)
    # klibc's include/asm and include/linux are links to the kernel's headers, unpacked beside it.
    libc_probe_require_foreign_file(_asm ${architecture} linux-libc-dev /usr/include/${triplet}/asm/unistd.h)
    set(_klibc_REQFLAGS "")
    set(_klibc_LDFLAGS "")
    set(_klibc_ARCHDIR "")
    set(_klibc_BITSIZE "")
    if(EXISTS "${_klcc}")
        libc_probe_detect_note(file "${_klcc}")
        # Lines such as   $REQFLAGS = "\-D__KLIBC__\=2\ \-m32";   (a Perl string, each character escaped)
        file(STRINGS "${_klcc}" _settings REGEX "^\\$(REQFLAGS|LDFLAGS|ARCHDIR|BITSIZE) = \".*\";$")
        foreach(_setting IN LISTS _settings)
            string(REGEX MATCH "^\\$([A-Z]+) = \"(.*)\";$" _ "${_setting}")
            string(REGEX REPLACE "\\\\(.)" "\\1" _klibc_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
        endforeach()
        if(NOT _klibc_ARCHDIR OR NOT _klibc_BITSIZE)
            message(FATAL_ERROR "${LIBC_PROBE_TOOLCHAIN_NAME}: ${_klcc} states no ARCHDIR or BITSIZE")
        endif()
    endif()
    # arm64's klibc is built with -mgeneral-regs-only, which refuses every floating-point type, and
    # the extended probe passes doubles; klibc's own code, built with it, takes none, so leaving it
    # out changes no call into the library.
    string(REPLACE " -mgeneral-regs-only " " " _klibc_REQFLAGS " ${_klibc_REQFLAGS} ")
    list(JOIN _flags " " _flags)
    set(_klibc_includes
        "-isystem ${_include}/arch/${_klibc_ARCHDIR} -isystem ${_include}/bits${_klibc_BITSIZE} -isystem ${_include}")
    string(STRIP "${_flags} ${_klibc_REQFLAGS} ${_klibc_includes}" CMAKE_C_FLAGS_INIT)
    set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -include ${CMAKE_CURRENT_LIST_DIR}/klibc-prelude.h")
    # klcc hands its LDFLAGS to ld (-m elf_i386, -Ttext-segment ...): here through the driver.
    string(STRIP "${_klibc_LDFLAGS}" _klibc_LDFLAGS)
    string(REGEX REPLACE " +" "," _klibc_LDFLAGS "${_klibc_LDFLAGS}")
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static ${_crt0}")
    if(_klibc_LDFLAGS)
        string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,${_klibc_LDFLAGS}")
    endif()
    set(CMAKE_C_STANDARD_LIBRARIES "-Wl,--start-group ${_libc} -lgcc -Wl,--end-group")
    set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
endmacro()
