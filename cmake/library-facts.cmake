# Writes libc-probe-facts.json, the one file scripts/matrix reads to learn what a library build is.
#
# Everything the matrix needs to know about this build, so it never reads CMake's or Ninja's own
# files. Written at generate time (file(GENERATE)), so the probe's path is the one CMake builds.

include(${CMAKE_CURRENT_LIST_DIR}/library-registry.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/build-tool-facts.cmake)

# How the compiler is recognised again later: path, what it says it is, size and modification time.
function(libc_probe_compiler_facts var lang)
    set(_path "${CMAKE_${lang}_COMPILER}")
    execute_process(COMMAND "${_path}" --version OUTPUT_VARIABLE _said ERROR_QUIET)
    string(REGEX REPLACE "\n.*" "" _said "${_said}")
    file(SIZE "${_path}" _size)
    file(TIMESTAMP "${_path}" _mtime "%s" UTC)
    libc_probe_quote(_qpath "${_path}")
    libc_probe_quote(_qid "${CMAKE_${lang}_COMPILER_ID}")
    libc_probe_quote(_qversion "${CMAKE_${lang}_COMPILER_VERSION}")
    libc_probe_quote(_qsaid "${_said}")
    set(${var} "{\"path\": ${_qpath}, \"id\": ${_qid}, \"version\": ${_qversion}, \"version_line\": ${_qsaid}, \"size\": ${_size}, \"mtime\": ${_mtime}}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
libc_probe_compiler_facts(_c_compiler C)
libc_probe_compiler_facts(_cxx_compiler CXX)
libc_probe_registry_values()
libc_probe_quote(_q_LIBRARY "${LIBC_PROBE_LIBRARY}")
libc_probe_quote(_q_LIBRARY_VERSION "${LIBC_PROBE_LIBRARY_VERSION}")
# A probe run over ssh has no emulator of this machine to ask.
if(LIBC_PROBE_REMOTE)
    set(_q_emulator_version "[]")
endif()
libc_probe_quote(_q_system_name "${CMAKE_SYSTEM_NAME}")
libc_probe_quote(_q_system_processor "${CMAKE_SYSTEM_PROCESSOR}")
libc_probe_quote(_q_build_type "${CMAKE_BUILD_TYPE}")
libc_probe_build_tool_json(_build_tool)
libc_probe_quote(_q_source_dir "${PROJECT_SOURCE_DIR}")
libc_probe_quote(_q_binary_dir "${PROJECT_BINARY_DIR}")
libc_probe_quote(_q_toolchain "${CMAKE_TOOLCHAIN_FILE}")
libc_probe_quote(_q_map "${_map}")
libc_probe_quote(_q_compile_commands "${PROJECT_BINARY_DIR}/compile_commands.json")
libc_probe_quote(_q_probe_source "${PROJECT_SOURCE_DIR}/probes/main.cpp")
# The link line as the C driver gets it (the probe links as C): flags, the map options, then libraries.
string(REPLACE "LINKER:" "-Wl," _map_flags "${_map_options}")
string(JOIN " " _link_flags ${CMAKE_C_FLAGS} ${CMAKE_C_FLAGS_${_config}} ${CMAKE_EXE_LINKER_FLAGS}
    ${CMAKE_EXE_LINKER_FLAGS_${_config}} ${_map_flags})
string(REGEX REPLACE "  +" " " _link_flags "${_link_flags}")
libc_probe_quote(_q_link_flags "${_link_flags}")
libc_probe_quote(_q_link_libraries "${CMAKE_C_STANDARD_LIBRARIES}")
# The extended probe: its routines (probes/extended/CMakeLists.txt's checks) with the names a call
# may bear, those configure found missing, and its own map.
get_property(_extended_routines GLOBAL PROPERTY LIBC_PROBE_EXTENDED_ROUTINES)
set(_q_extended_routines)
foreach(_routine IN LISTS _extended_routines)
    libc_probe_routine_names(_names ${_routine})
    libc_probe_quote_list(_q_names ${_names})
    list(APPEND _q_extended_routines "\"${_routine}\": ${_q_names}")
endforeach()
list(JOIN _q_extended_routines ", " _q_extended_routines)
libc_probe_quote_list(_q_extended_absent ${LIBC_PROBE_EXTENDED_ABSENT})
libc_probe_quote(_q_extended_map "${_extended_map}")
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/libc-probe-facts.json" CONTENT "{
  \"facts_version\": 4,
  \"library\": ${_q_LIBRARY},
  \"library_version\": ${_q_LIBRARY_VERSION},
  \"reference\": ${_q_REFERENCE},
  \"debian_packages\": ${_q_packages},
  \"release_root\": ${_q_release_root},
  \"linkage\": ${_q_LINKAGE},
  \"interposable\": ${_q_INTERPOSABLE},
  \"not_interposable_because\": ${_q_NOT_INTERPOSABLE_BECAUSE},
  \"posix_lines\": ${_q_POSIX_LINES},
  \"annex_f\": ${_q_ANNEX_F},
  \"options\": ${_q_options},
  \"configuration\": ${_q_configuration},
  \"unlabelled_lines\": ${_q_unlabelled},
  \"int_bits\": ${_q_int_bits},
  \"extended_does_not_fit\": ${_q_extended_does_not_fit},
  \"cmake_system\": {\"name\": ${_q_system_name}, \"processor\": ${_q_system_processor}},
  \"build_type\": ${_q_build_type},
  \"build_tool\": ${_build_tool},
  \"compilers\": {
    \"c\": ${_c_compiler},
    \"cxx\": ${_cxx_compiler}
  },
  \"emulator\": ${_q_emulator},
  \"emulator_version_command\": ${_q_emulator_version},
  \"machine\": ${_q_MACHINE},
  \"objdump\": ${_q_objdump},
  \"routines\": {${_routines}},
  \"pe_imports\": ${_q_pe_imports},
  \"source_dir\": ${_q_source_dir},
  \"binary_dir\": ${_q_binary_dir},
  \"toolchain_file\": ${_q_toolchain},
  \"probe\": \"$<TARGET_FILE:libc-probe>\",
  \"probe_source\": ${_q_probe_source},
  \"compile_commands\": ${_q_compile_commands},
  \"link_flags\": ${_q_link_flags},
  \"link_libraries\": ${_q_link_libraries},
  \"link_map\": ${_q_map},
  \"extended\": {
    \"probe\": \"$<TARGET_FILE:libc-probe-extended>\",
    \"link_map\": ${_q_extended_map},
    \"routines\": {${_q_extended_routines}},
    \"absent\": ${_q_extended_absent}
  }
}
")
