# Run by a library build's first test (cmake -P): builds what its tests need, or says what to run.
#
# The suites run the host build's probe_tests against this build's probe, so a fresh checkout's
# `cmake --preset X && cmake --build --preset X && ctest --preset X` needs the host build too. When
# HOST_BUILD is given (the default location of the host tests), it is built here, and configured
# with the default preset first when it has never been. Arguments (-D): SOURCE_DIR, HOST_TESTS,
# HOST_BUILD (may be empty), LIBRARY_BUILD, TARGETS (this build's targets the suites use), HOST_TARGET
# (the host build's test program, default probe_tests).

function(run_or_fail what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
    if(status)
        message(FATAL_ERROR "${what} failed (${status}); run it by hand to see why: ${ARGN}")
    endif()
endfunction()

if(NOT HOST_TARGET)
    set(HOST_TARGET probe_tests)
endif()
if(HOST_BUILD)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${HOST_BUILD}" --target ${HOST_TARGET}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status)
        message(STATUS "building the host tests in ${HOST_BUILD} (the default preset) first")
        run_or_fail("configuring the host build" "${CMAKE_COMMAND}" --preset default)
        run_or_fail("building the host tests" "${CMAKE_COMMAND}" --build "${HOST_BUILD}" --target ${HOST_TARGET})
    endif()
endif()
if(NOT EXISTS "${HOST_TESTS}")
    message(FATAL_ERROR "${HOST_TESTS} does not exist: build the host tests first "
        "(cmake --preset default && cmake --build --preset default), or set LIBC_PROBE_HOST_TESTS")
endif()
separate_arguments(TARGETS)
run_or_fail("building this build's ${TARGETS}" "${CMAKE_COMMAND}" --build "${LIBRARY_BUILD}" --target ${TARGETS})
