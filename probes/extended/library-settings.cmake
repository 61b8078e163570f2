# What the extended probe needs on particular library builds beyond their toolchain files.

# The toolchain file's own additions first (LIBC_PROBE_EXTENDED_OPTIONS: a warning its library's
# headers or dialect set off), then what whole kinds of build need.
set(LIBC_PROBE_EXTENDED_COMPILE_OPTIONS ${LIBC_PROBE_EXTENDED_OPTIONS})
# A toolchain file whose headers reach a kernel <asm/...> folder the compiler does not search names
# the folder to offer in LIBC_PROBE_EXTENDED_ASM_FOLDER; it is offered as asm/, after every other folder.
if(LIBC_PROBE_EXTENDED_ASM_FOLDER AND EXISTS "${LIBC_PROBE_EXTENDED_ASM_FOLDER}/errno.h")
    set(_asm_root "${CMAKE_CURRENT_BINARY_DIR}/extra-asm")
    file(MAKE_DIRECTORY "${_asm_root}")
    file(CREATE_LINK "${LIBC_PROBE_EXTENDED_ASM_FOLDER}" "${_asm_root}/asm" SYMBOLIC)
    list(APPEND LIBC_PROBE_EXTENDED_COMPILE_OPTIONS -idirafter "${_asm_root}")
endif()

# klibc's headers are C: a build whose toolchain file puts cmake/klibc-prelude.h ahead of every source
# (it wraps the headers the first probe reads) has this probe's own prelude too, for the rest.
if(CMAKE_CXX_FLAGS MATCHES "/klibc-prelude\\.h")
    list(APPEND LIBC_PROBE_EXTENDED_COMPILE_OPTIONS -include "${CMAKE_CURRENT_SOURCE_DIR}/klibc-prelude.h")
endif()

# On an AVR double is float (and long double too): the probe's constants beyond float's range are
# the cases it asks about, not mistakes, so the warning that they overflow is silenced there.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "avr")
    list(APPEND LIBC_PROBE_EXTENDED_COMPILE_OPTIONS -Wno-overflow)
endif()
