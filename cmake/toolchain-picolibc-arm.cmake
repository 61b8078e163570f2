# Toolchain for the probe against picolibc on a Cortex-M3, static, semihosted, run on qemu's MPS2 AN385 board.
set(LIBC_PROBE_DISPLAY_NAME "picolibc, Cortex-M3, static, semihosted under qemu-system-arm (MPS2 AN385)")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically for a bare-metal board: the routines are part of the program"
    MACHINE "MPS2 AN385 board (qemu-system-arm -M mps2-an385), Cortex-M3")

libc_probe_require_program(_cc arm-none-eabi-gcc gcc-arm-none-eabi)
libc_probe_require_program(_cxx arm-none-eabi-g++ gcc-arm-none-eabi)
libc_probe_require_file(_specs picolibc-arm-none-eabi
    /usr/lib/picolibc/arm-none-eabi/picolibc.specs)
libc_probe_require_program(_qemu qemu-system-arm qemu-system-arm)

set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
libc_probe_picolibc_mps2("${_specs}" "${_qemu}")
