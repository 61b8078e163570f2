# Writes every library's facts, as its toolchain file states them, to a JSON file: the registry's list.
#
#   cmake -DOUT=FILE -P cmake/list-libraries.cmake
#
# FILE gets {"list_version": 1, "libraries": [...]}, the reference first and the rest by name, each
# with the members cmake/library-registry.cmake writes. Nothing needs to be installed: each toolchain
# file is read in list-only mode (LIBC_PROBE_LIST_ONLY, where a check records its program or file
# and package and looks for neither), in a cmake process of its own so that no variable or macro of
# one file reaches the next. scripts/install-libraries, scripts/make-release-roots, scripts/matrix
# (--list-libraries) and cmake/write-presets.cmake read FILE.
#
# Internally, -DLIBC_PROBE_TOOLCHAIN=FILE reads one toolchain file: with -DOUT, its entry goes there;
# with -DLIBC_PROBE_PACKAGES_ONLY=ON, its Debian packages go to standard error, alone on one line.

cmake_minimum_required(VERSION 3.25)

if(DEFINED LIBC_PROBE_TOOLCHAIN)
    set(LIBC_PROBE_LIST_ONLY ON)
    include("${LIBC_PROBE_TOOLCHAIN}")
    if(LIBC_PROBE_PACKAGES_ONLY)
        list(JOIN LIBC_PROBE_DEBIAN_PACKAGES " " _packages)
        message(NOTICE "${_packages}")
        return()
    endif()
    if(NOT DEFINED LIBC_PROBE_LINKAGE)
        message(FATAL_ERROR "${LIBC_PROBE_TOOLCHAIN} states no properties: call libc_probe_properties(...) there")
    endif()
    if(NOT LIBC_PROBE_DISPLAY_NAME)
        message(FATAL_ERROR "${LIBC_PROBE_TOOLCHAIN} sets no LIBC_PROBE_DISPLAY_NAME (its presets' display name)")
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/library-registry.cmake)
    libc_probe_registry_json(_members "      ")
    file(WRITE "${OUT}" "    {\n${_members}\n    }")
    return()
endif()

if(NOT OUT)
    message(FATAL_ERROR "usage: cmake -DOUT=FILE -P cmake/list-libraries.cmake")
endif()
get_filename_component(OUT "${OUT}" ABSOLUTE)
file(GLOB _toolchains "${CMAKE_CURRENT_LIST_DIR}/toolchain-*.cmake")
# The shared helpers, and the prefix build, which takes a folder of one's own, are no library.
list(FILTER _toolchains EXCLUDE REGEX "/toolchain-(common|prefix)\\.cmake$")
set(_parts "${OUT}.parts")
file(REMOVE_RECURSE "${_parts}")
file(MAKE_DIRECTORY "${_parts}")

# All at once: execute_process starts its commands together (as a pipeline, which none of them uses).
set(_commands)
set(_names)
foreach(_toolchain IN LISTS _toolchains)
    string(REGEX REPLACE ".*/toolchain-(.*)\\.cmake$" "\\1" _name "${_toolchain}")
    list(APPEND _names ${_name})
    list(APPEND _commands COMMAND "${CMAKE_COMMAND}" "-DLIBC_PROBE_TOOLCHAIN=${_toolchain}"
        "-DOUT=${_parts}/${_name}.json" -P "${CMAKE_CURRENT_LIST_FILE}")
endforeach()
execute_process(${_commands} RESULTS_VARIABLE _results ERROR_VARIABLE _errors OUTPUT_QUIET)

# Joined as text, not as a CMake list: an entry may hold a semicolon.
set(_first "")
set(_rest "")
set(_reference "")
foreach(_name _result IN ZIP_LISTS _names _results)
    if(NOT _result EQUAL 0 OR NOT EXISTS "${_parts}/${_name}.json")
        file(REMOVE_RECURSE "${_parts}")
        message(FATAL_ERROR "cmake/toolchain-${_name}.cmake failed in list-only mode (${_result}):\n${_errors}")
    endif()
    file(READ "${_parts}/${_name}.json" _entry)
    string(JSON _is_reference GET "${_entry}" reference)
    if(_is_reference)
        if(_reference)
            file(REMOVE_RECURSE "${_parts}")
            message(FATAL_ERROR "both ${_reference} and ${_name} are stated as REFERENCE; one library is")
        endif()
        set(_reference ${_name})
        set(_first "${_entry}")
    else()
        string(APPEND _rest ",\n${_entry}")
    endif()
endforeach()
file(REMOVE_RECURSE "${_parts}")
if(NOT _reference)
    message(FATAL_ERROR "no toolchain file states REFERENCE in libc_probe_properties; one library must")
endif()
file(WRITE "${OUT}" "{\n  \"list_version\": 1,\n  \"libraries\": [\n${_first}${_rest}\n  ]\n}\n")
