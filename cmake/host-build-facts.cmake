# Writes libc-probe-host-facts.json in the host build: the one file scripts/matrix reads of that tree, so
# that it never reads CMake's own files to learn how to build libc-compare.

include(${CMAKE_CURRENT_LIST_DIR}/build-tool-facts.cmake)

libc_probe_build_tool_json(_build_tool)
# Rewritten only when its text changes.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/libc-probe-host-facts.json"
     CONTENT "{\"build_tool\": ${_build_tool}}\n" @ONLY)
