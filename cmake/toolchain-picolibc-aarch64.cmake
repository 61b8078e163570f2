# Toolchain for the probe against picolibc on 64-bit ARM, static, semihosted, run on qemu's virt board.
set(LIBC_PROBE_DISPLAY_NAME "picolibc, 64-bit ARM, static, semihosted under qemu-system-aarch64 (virt)")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically for a bare-metal board: the routines are part of the program"
    MACHINE "virt board (qemu-system-aarch64 -M virt), Cortex-A57")

# Debian builds picolibc for aarch64 with its Linux cross compiler, which picolibc.specs turns bare-metal.
libc_probe_require_program(_cc aarch64-linux-gnu-gcc gcc-aarch64-linux-gnu)
libc_probe_require_program(_cxx aarch64-linux-gnu-g++ g++-aarch64-linux-gnu)
libc_probe_require_file(_specs picolibc-aarch64-linux-gnu
    /usr/lib/picolibc/aarch64-linux-gnu/picolibc.specs)
libc_probe_require_program(_qemu qemu-system-aarch64 qemu-system-arm)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
set(CMAKE_C_FLAGS_INIT "--specs=${_specs}")
set(CMAKE_CXX_FLAGS_INIT "--specs=${_specs}")
# Semihosted stdio; the hosted start file passes main's status to exit; the board's RAM at
# 0x40000000 holds the program's 4 MiB of "flash" and, after it, 4 MiB of RAM.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "--oslib=semihost --crt0=hosted -Wl,--defsym=__flash=0x40000000,--defsym=__flash_size=0x400000,--defsym=__ram=0x40400000,--defsym=__ram_size=0x400000")
libc_probe_checks_compile_only()
# The board has no program loader of its own; the wrapper puts the console on stdout.
libc_probe_emulator("${CMAKE_CURRENT_LIST_DIR}/run-aarch64-virt" "${_qemu}" VERSION "${_qemu}" --version)

libc_probe_picolibc_version("${_cc}" "${_specs}")
