# Toolchain for the probe against newlib on 32-bit ARM, static, semihosted (rdimon), run by qemu-arm.
set(LIBC_PROBE_DEBIAN_PACKAGES gcc-arm-none-eabi libnewlib-arm-none-eabi qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically for a bare-metal target: the routines are part of the program"
    MACHINE "qemu-arm user mode, its default CPU")

libc_probe_require_program(_cc arm-none-eabi-gcc gcc-arm-none-eabi)
libc_probe_require_program(_cxx arm-none-eabi-g++ gcc-arm-none-eabi)
libc_probe_require_file(_specs libnewlib-arm-none-eabi /usr/lib/arm-none-eabi/newlib/rdimon.specs)
libc_probe_require_program(_qemu qemu-arm qemu-user)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# rdimon: newlib's system calls become semihosting calls, which qemu-arm serves.
set(CMAKE_EXE_LINKER_FLAGS_INIT "--specs=rdimon.specs")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_qemu}")

libc_probe_version_from("_NEWLIB_VERSION \"([^\"]+)\"" "${_cc}" -dM -E -include newlib.h -x c /dev/null)
