# Run by scripts/matrix as `cmake -DLIBC_PROBE_TOOLCHAIN=FILE -DLIBC_PROBE_DETECT_DIR=DIR -P` to check a toolchain.
#
# The toolchain file's own checks run; a missing piece writes DIR/missing (libc_probe_missing) and
# fails. When everything is present, DIR/found.json names the compilers the toolchain picks now,
# which the matrix holds against the ones a build tree was configured with, and DIR/notes what the
# check looked at (libc_probe_detect_note in cmake/toolchain-common.cmake).
#
# With -DLIBC_PROBE_TOOLCHAINS=FILE;FILE;... instead, each file is checked in turn, in one cmake
# process (its start-up is most of a check), into DIR/<the file's library name>/: each file is read
# inside a function scope of its own, two deep, so that not even a PARENT_SCOPE setting at a
# toolchain file's top reaches the next. A missing piece or a failure ends the process there, as it
# ends a single check; the files after it are left unchecked, with no found.json.
function(libc_probe_detect_one toolchain folder)
    set(LIBC_PROBE_MISSING_FILE "${folder}/missing")
    # What the check looks at, one line each (libc_probe_detect_note), for the matrix to keep its answer under.
    set(LIBC_PROBE_DETECT_NOTES "${folder}/notes")
    file(WRITE "${LIBC_PROBE_DETECT_NOTES}" "")
    include("${toolchain}")
    file(WRITE "${folder}/found.json"
        "{\"c\": \"${CMAKE_C_COMPILER}\", \"cxx\": \"${CMAKE_CXX_COMPILER}\"}\n")
endfunction()

function(libc_probe_detect_isolated toolchain folder)
    libc_probe_detect_one("${toolchain}" "${folder}")
endfunction()

if(DEFINED LIBC_PROBE_TOOLCHAINS)
    foreach(_toolchain IN LISTS LIBC_PROBE_TOOLCHAINS)
        get_filename_component(_name "${_toolchain}" NAME_WE)
        string(REGEX REPLACE "^toolchain-" "" _name "${_name}")
        file(MAKE_DIRECTORY "${LIBC_PROBE_DETECT_DIR}/${_name}")
        libc_probe_detect_isolated("${_toolchain}" "${LIBC_PROBE_DETECT_DIR}/${_name}")
    endforeach()
else()
    libc_probe_detect_one("${LIBC_PROBE_TOOLCHAIN}" "${LIBC_PROBE_DETECT_DIR}")
endif()
