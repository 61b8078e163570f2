# A library build whose probe runs on another machine over ssh (cmake/run-ssh) instead of its emulator.
#
#   cmake --preset <library> -DLIBC_PROBE_REMOTE=HOST [-DLIBC_PROBE_SSH="ssh -F my_config"]
#
# The settings are recorded here, in the runner's command line, so that ctest (and the tests that
# run the probe in an empty environment) need none of them in the environment.

set(LIBC_PROBE_REMOTE "" CACHE STRING
    "ssh destination that runs this build's probe and its tests (empty: run it here)")
set(LIBC_PROBE_SSH "$ENV{LIBC_PROBE_SSH}" CACHE STRING
    "The ssh command and its options for LIBC_PROBE_REMOTE, split at spaces (empty: ssh)")
set(LIBC_PROBE_REMOTE_TMPDIR "$ENV{LIBC_PROBE_REMOTE_TMPDIR}" CACHE STRING
    "Folder on LIBC_PROBE_REMOTE for the probe's temporary folders (empty: its TMPDIR, else /tmp)")

if(LIBC_PROBE_REMOTE)
    if(LIBC_PROBE_REMOTE MATCHES "^-")
        message(FATAL_ERROR "LIBC_PROBE_REMOTE=${LIBC_PROBE_REMOTE}: a destination beginning with '-' "
            "would be taken by ssh as an option")
    endif()
    set(_ssh "${LIBC_PROBE_SSH}")
    if(_ssh STREQUAL "")
        set(_ssh ssh)
    endif()
    set(LIBC_PROBE_REMOTE_COMMAND "${PROJECT_SOURCE_DIR}/cmake/run-ssh" "--ssh=${_ssh}")
    if(NOT LIBC_PROBE_REMOTE_TMPDIR STREQUAL "")
        list(APPEND LIBC_PROBE_REMOTE_COMMAND "--tmpdir=${LIBC_PROBE_REMOTE_TMPDIR}")
    endif()
    # The remote machine runs the program itself, so the toolchain's emulator has no part in it.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LIBC_PROBE_REMOTE_COMMAND} "${LIBC_PROBE_REMOTE}")
    message(STATUS "${LIBC_PROBE_LIBRARY}: the probe runs on ${LIBC_PROBE_REMOTE} through cmake/run-ssh")
endif()

# libc_probe_remote_tests(<test>...): the tests share one ssh connection, closed once they are done.
function(libc_probe_remote_tests)
    if(NOT LIBC_PROBE_REMOTE)
        return()
    endif()
    set(_close ${LIBC_PROBE_LIBRARY}.CloseSshConnection)
    add_test(NAME ${_close} COMMAND ${LIBC_PROBE_REMOTE_COMMAND} --close "${LIBC_PROBE_REMOTE}")
    set_tests_properties(${_close} PROPERTIES FIXTURES_CLEANUP libc_probe_remote)
    set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED libc_probe_remote)
endfunction()
