# What a library build (LIBC_PROBE_LIBRARY set) records for scripts/matrix: its facts file and the linker map.

if(NOT EXISTS "${PROJECT_SOURCE_DIR}/cmake/toolchain-${LIBC_PROBE_LIBRARY}.cmake")
    file(GLOB _known RELATIVE "${PROJECT_SOURCE_DIR}/cmake" "${PROJECT_SOURCE_DIR}/cmake/toolchain-*.cmake")
    list(TRANSFORM _known REPLACE "^toolchain-(.*)\\.cmake$" "\\1")
    list(JOIN _known ", " _known)
    message(FATAL_ERROR "LIBC_PROBE_LIBRARY=${LIBC_PROBE_LIBRARY} names no library; known: ${_known}")
endif()
if(NOT LIBC_PROBE_TOOLCHAIN_NAME STREQUAL LIBC_PROBE_LIBRARY)
    message(FATAL_ERROR "LIBC_PROBE_LIBRARY=${LIBC_PROBE_LIBRARY} needs "
        "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-${LIBC_PROBE_LIBRARY}.cmake (or its preset); "
        "this build uses '${CMAKE_TOOLCHAIN_FILE}'")
endif()

# Asked at every configure (one short command), so an upgraded library is never reported by its old version.
execute_process(COMMAND ${LIBC_PROBE_VERSION_COMMAND}
    OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _status)
if(_out MATCHES "${LIBC_PROBE_VERSION_REGEX}")
    set(LIBC_PROBE_LIBRARY_VERSION "${CMAKE_MATCH_1}")
else()
    message(WARNING "${LIBC_PROBE_LIBRARY}: no version in the output of '${LIBC_PROBE_VERSION_COMMAND}' "
        "(status ${_status}): ${_out}")
    set(LIBC_PROBE_LIBRARY_VERSION "unknown")
endif()
unset(LIBC_PROBE_LIBRARY_VERSION CACHE)
if(NOT DEFINED LIBC_PROBE_LINKAGE)
    message(FATAL_ERROR "cmake/toolchain-${LIBC_PROBE_LIBRARY}.cmake states no properties: "
        "call libc_probe_properties(LINKAGE ... INTERPOSABLE ...) there (see cmake/toolchain-common.cmake)")
endif()

# The width of int the toolchain file states (INT_BITS) is the compiler's.
include(CheckTypeSize)
# int needs no header: one try-compile, not three header checks before it.
check_type_size(int LIBC_PROBE_SIZEOF_INT BUILTIN_TYPES_ONLY LANGUAGE CXX)
math(EXPR _int_bytes "${LIBC_PROBE_INT_BITS} / 8")
if(NOT LIBC_PROBE_SIZEOF_INT EQUAL _int_bytes)
    message(FATAL_ERROR "cmake/toolchain-${LIBC_PROBE_LIBRARY}.cmake states INT_BITS ${LIBC_PROBE_INT_BITS}, "
        "but this compiler's int has ${LIBC_PROBE_SIZEOF_INT} bytes")
endif()

# The cross-reference table says which archive member or shared object defines each routine.
set(_map "${PROJECT_BINARY_DIR}/probes/libc-probe.map")
set(_map_options "LINKER:-Map=${_map}")
# wasm-ld writes a map without a cross-reference table; its toolchain file says so.
if(NOT LIBC_PROBE_LINKER_NO_CREF)
    list(APPEND _map_options "LINKER:--cref")
endif()
target_link_options(libc-probe PRIVATE ${_map_options})
# The extended probe's own map, for where each of its routines came from.
set(_extended_map "${PROJECT_BINARY_DIR}/probes/extended/libc-probe-extended.map")
set(_extended_map_options "LINKER:-Map=${_extended_map}")
if(NOT LIBC_PROBE_LINKER_NO_CREF)
    list(APPEND _extended_map_options "LINKER:--cref")
endif()
target_link_options(libc-probe-extended PRIVATE ${_extended_map_options})
# The probe's compile flags: the facts file names compile_commands.json, which holds them.
set_target_properties(libc-probe PROPERTIES EXPORT_COMPILE_COMMANDS ON)

# Before the facts, which name the runner as the emulator.
include(${CMAKE_CURRENT_LIST_DIR}/remote.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/library-facts.cmake)

# A runner that needs state of its own (Wine's prefix) has it made here, so that its
# first-run messages land in a log rather than on a probe run's stderr.
if(LIBC_PROBE_SETUP_COMMAND)
    set(_log "${PROJECT_BINARY_DIR}/runner-setup.log")
    execute_process(COMMAND ${LIBC_PROBE_SETUP_COMMAND} OUTPUT_FILE "${_log}" ERROR_FILE "${_log}"
        RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        file(READ "${_log}" _out)
        message(FATAL_ERROR "${LIBC_PROBE_LIBRARY}: '${LIBC_PROBE_SETUP_COMMAND}' failed (${_status}): ${_out}")
    endif()
endif()

# A fact about the linked probe that the library's build settings alone cannot promise;
# part of the default build, so a build that breaks it fails.
if(LIBC_PROBE_POST_LINK_CHECK)
    set(_stamp "${PROJECT_BINARY_DIR}/probes/libc-probe.checked")
    add_custom_command(OUTPUT "${_stamp}"
        COMMAND ${LIBC_PROBE_POST_LINK_CHECK} $<TARGET_FILE:libc-probe>
        COMMAND "${CMAKE_COMMAND}" -E touch "${_stamp}"
        DEPENDS libc-probe VERBATIM)
    add_custom_target(libc-probe-check ALL DEPENDS "${_stamp}")
endif()
