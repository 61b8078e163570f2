# Run by scripts/matrix as `cmake -DLIBC_PROBE_TOOLCHAIN=FILE -DLIBC_PROBE_DETECT_DIR=DIR -P` to check a toolchain.
#
# The toolchain file's own checks run; a missing piece writes DIR/missing (libc_probe_missing) and
# fails. When everything is present, DIR/found.json names the compilers the toolchain picks now,
# which the matrix holds against the ones a build tree was configured with.
set(LIBC_PROBE_MISSING_FILE "${LIBC_PROBE_DETECT_DIR}/missing")
include("${LIBC_PROBE_TOOLCHAIN}")
file(WRITE "${LIBC_PROBE_DETECT_DIR}/found.json"
    "{\"c\": \"${CMAKE_C_COMPILER}\", \"cxx\": \"${CMAKE_CXX_COMPILER}\"}\n")
