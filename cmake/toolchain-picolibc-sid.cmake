# Toolchain for the probe against picolibc of Debian sid (unstable) on a Cortex-M3, static, compiled in a
# sid root and run on this machine's qemu MPS2 AN385 board (the program needs nothing of the root).
set(LIBC_PROBE_DISPLAY_NAME "picolibc of Debian sid, Cortex-M3, static, compiled in a sid root, under qemu-system-arm (MPS2 AN385)")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically for a bare-metal board: the routines are part of the program"
    MACHINE "MPS2 AN385 board (qemu-system-arm -M mps2-an385), Cortex-M3")

libc_probe_release_root(sid)
libc_probe_require_root_file(_root_cc gcc-arm-none-eabi /usr/bin/arm-none-eabi-gcc)
libc_probe_require_root_file(_specs picolibc-arm-none-eabi /usr/arm-none-eabi/lib/picolibc.specs)
libc_probe_require_program(_qemu qemu-system-arm qemu-system-arm)
set(CMAKE_C_COMPILER "${_wrappers}/arm-none-eabi-gcc")
set(CMAKE_CXX_COMPILER "${_wrappers}/arm-none-eabi-g++")
libc_probe_picolibc_mps2("${_specs}" "${_qemu}")
