# Toolchain for the probe against picolibc on a Cortex-M3, static, semihosted, run on qemu's MPS2 AN385 board.
set(LIBC_PROBE_DEBIAN_PACKAGES gcc-arm-none-eabi picolibc-arm-none-eabi qemu-system-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically for a bare-metal board: the routines are part of the program"
    MACHINE "MPS2 AN385 board (qemu-system-arm -M mps2-an385), Cortex-M3")

libc_probe_require_program(_cc arm-none-eabi-gcc gcc-arm-none-eabi)
libc_probe_require_program(_cxx arm-none-eabi-g++ gcc-arm-none-eabi)
libc_probe_require_file(_specs picolibc-arm-none-eabi
    /usr/lib/picolibc/arm-none-eabi/picolibc.specs)
libc_probe_require_program(_qemu qemu-system-arm qemu-system-arm)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m3 -mthumb --specs=${_specs}")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-m3 -mthumb --specs=${_specs}")
# Semihosted stdio; the hosted start file passes main's status to exit; the board's
# 4 MiB of SSRAM at 0 and 4 MiB at 0x20000000 replace the linker script's placeholders.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "--oslib=semihost --crt0=hosted -Wl,--defsym=__flash=0x0,--defsym=__flash_size=0x400000,--defsym=__ram=0x20000000,--defsym=__ram_size=0x400000")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The board has no program loader of its own; the wrapper puts the console on stdout.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/run-mps2-an385" "${_qemu}")

libc_probe_version_from("__PICOLIBC_VERSION__ \"([^\"]+)\"" "${_cc}" --specs=${_specs} -dM -E -include picolibc.h -x c /dev/null)
