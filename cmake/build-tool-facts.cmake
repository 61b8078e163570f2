# The build tool CMake generated this tree for, as JSON: what scripts/matrix runs to bring the tree up to
# date without a cmake start-up, read from the facts file of a library's tree or of the host build.

include(${CMAKE_CURRENT_LIST_DIR}/library-registry.cmake)

function(libc_probe_build_tool_json var)
    libc_probe_quote(_generator "${CMAKE_GENERATOR}")
    libc_probe_quote(_program "${CMAKE_MAKE_PROGRAM}")
    set(${var} "{\"generator\": ${_generator}, \"program\": ${_program}}" PARENT_SCOPE)
endfunction()
