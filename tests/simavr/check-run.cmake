# Runs RUN (a list) and fails unless it exits STATUS with standard output OUT_HEX (its bytes in
# hexadecimal) and, when ERR is given, a standard error that holds ERR.
execute_process(COMMAND ${RUN} OUTPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/simavr-run.out"
    ERROR_VARIABLE _err RESULT_VARIABLE _status TIMEOUT 30)
file(READ "${CMAKE_CURRENT_BINARY_DIR}/simavr-run.out" _out HEX)
file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/simavr-run.out")
if(NOT _status STREQUAL "${STATUS}" OR NOT _out STREQUAL "${OUT_HEX}")
    message(FATAL_ERROR "'${RUN}' exited ${_status} (expected ${STATUS}) writing ${_out} (expected ${OUT_HEX}); stderr: ${_err}")
endif()
if(DEFINED ERR AND NOT _err MATCHES "${ERR}")
    message(FATAL_ERROR "'${RUN}': standard error does not say '${ERR}': ${_err}")
endif()
