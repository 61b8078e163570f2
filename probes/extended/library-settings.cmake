# What the extended probe needs on particular library builds beyond their toolchain files.

set(LIBC_PROBE_EXTENDED_COMPILE_OPTIONS "")
# glibc's <errno.h> reaches the kernel's <asm/errno.h>, which Debian's multilib packages (without
# the gcc-multilib metapackage, which the cross compilers conflict with) do not put on the 32-bit
# search path. x86's is asm-generic's for both widths, so the 64-bit folder's asm alone is offered,
# after every other folder.
if(LIBC_PROBE_LIBRARY STREQUAL "glibc-i386" AND EXISTS /usr/include/x86_64-linux-gnu/asm/errno.h)
    set(_asm_root "${CMAKE_CURRENT_BINARY_DIR}/x86-asm")
    file(MAKE_DIRECTORY "${_asm_root}")
    file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm "${_asm_root}/asm" SYMBOLIC)
    list(APPEND LIBC_PROBE_EXTENDED_COMPILE_OPTIONS -idirafter "${_asm_root}")
endif()

# klibc's headers are C; its first prelude wraps the ones the first probe reads, this one the rest.
if(LIBC_PROBE_LIBRARY MATCHES "^klibc-")
    list(APPEND LIBC_PROBE_EXTENDED_COMPILE_OPTIONS -include "${CMAKE_CURRENT_SOURCE_DIR}/klibc-prelude.h")
endif()

# GCC checks formats against msvcrt.dll's own dialect here, which lacks C99's length modifiers
# (hh, j, z, t): those are what the probe asks the library about. Every other build checks them.
if(LIBC_PROBE_LIBRARY STREQUAL "msvcrt-x86_64")
    list(APPEND LIBC_PROBE_EXTENDED_COMPILE_OPTIONS -Wno-format)
endif()

# On an AVR double is float (and long double too): the probe's constants beyond float's range are
# the cases it asks about, not mistakes, so the warning that they overflow is silenced there.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "avr")
    list(APPEND LIBC_PROBE_EXTENDED_COMPILE_OPTIONS -Wno-overflow)
endif()
