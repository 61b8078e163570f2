# Writes cmake/presets/libraries.json, every library's configure, build and test preset, from the registry.
#
#   cmake -P cmake/write-presets.cmake              regenerate the file (after adding or renaming a library)
#   cmake -DCHECK=ON -P cmake/write-presets.cmake   fail, naming the command above, when it is out of date
#
# The file is tracked, so a checkout's presets work without running anything first; CMakePresets.json
# includes it, and it includes cmake/presets/base.json, whose `library` and `base` presets it inherits
# (an included file cannot inherit from the file that includes it). -DOUT=FILE writes elsewhere.

cmake_minimum_required(VERSION 3.25)
get_filename_component(_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(_presets "${CMAKE_CURRENT_LIST_DIR}/presets/libraries.json")
set(_regenerate "cmake -P cmake/write-presets.cmake")

string(RANDOM LENGTH 12 _tag)
set(_scratch "$ENV{TMPDIR}")
if(NOT _scratch)
    set(_scratch /tmp)
endif()
set(_list "${_scratch}/libc-probe-libraries-${_tag}.json")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DOUT=${_list}" -P "${CMAKE_CURRENT_LIST_DIR}/list-libraries.cmake"
    RESULT_VARIABLE _status ERROR_VARIABLE _errors)
if(NOT _status EQUAL 0)
    file(REMOVE "${_list}")
    message(FATAL_ERROR "cmake/list-libraries.cmake failed (${_status}):\n${_errors}")
endif()
file(READ "${_list}" _registry)
file(REMOVE "${_list}")

include(${CMAKE_CURRENT_LIST_DIR}/library-registry.cmake)
string(JSON _count LENGTH "${_registry}" libraries)
math(EXPR _last "${_count} - 1")
set(_configure "")
set(_build "")
set(_test "")
foreach(_i RANGE ${_last})
    string(JSON _name GET "${_registry}" libraries ${_i} name)
    string(JSON _display GET "${_registry}" libraries ${_i} display_name)
    libc_probe_quote(_q_name "${_name}")
    libc_probe_quote(_q_display "${_display}")
    set(_separator ",\n")
    if(_i EQUAL _last)
        set(_separator "\n")
    endif()
    string(APPEND _configure "    {\n      \"name\": ${_q_name},\n      \"inherits\": \"library\",\n"
        "      \"displayName\": ${_q_display}\n    }${_separator}")
    string(APPEND _build "    {\n      \"name\": ${_q_name},\n      \"configurePreset\": ${_q_name}\n    }${_separator}")
    string(APPEND _test "    {\n      \"name\": ${_q_name},\n      \"inherits\": \"base\",\n"
        "      \"configurePreset\": ${_q_name}\n    }${_separator}")
endforeach()
set(_text "{
  \"version\": 6,
  \"vendor\": {
    \"libc-probe\": {\"generated_by\": \"${_regenerate}\", \"from\": \"cmake/toolchain-*.cmake\"}
  },
  \"include\": [
    \"base.json\"
  ],
  \"configurePresets\": [
${_configure}  ],
  \"buildPresets\": [
${_build}  ],
  \"testPresets\": [
${_test}  ]
}
")

if(CHECK)
    file(READ "${_presets}" _tracked)
    if(NOT _tracked STREQUAL _text)
        message(FATAL_ERROR "cmake/presets/libraries.json is out of date with the toolchain files "
            "(cmake/toolchain-*.cmake); regenerate it with: ${_regenerate}")
    endif()
    return()
endif()
if(OUT)
    set(_presets "${OUT}")
endif()
file(WRITE "${_presets}" "${_text}")
