# Toolchain for the probe against picolibc on 64-bit RISC-V, static, semihosted, run on qemu's virt board.
set(LIBC_PROBE_DISPLAY_NAME "picolibc, 64-bit RISC-V, static, semihosted under qemu-system-riscv64 (virt)")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically for a bare-metal board: the routines are part of the program"
    MACHINE "virt board (qemu-system-riscv64 -M virt), rv64gc")

libc_probe_require_program(_cc riscv64-unknown-elf-gcc gcc-riscv64-unknown-elf)
libc_probe_require_program(_cxx riscv64-unknown-elf-g++ gcc-riscv64-unknown-elf)
libc_probe_require_file(_specs picolibc-riscv64-unknown-elf
    /usr/lib/picolibc/riscv64-unknown-elf/picolibc.specs)
libc_probe_require_program(_qemu qemu-system-riscv64 qemu-system-misc)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# medany: the program lives at 0x80000000, beyond the reach of the default code model.
set(CMAKE_C_FLAGS_INIT "-mcmodel=medany --specs=${_specs}")
set(CMAKE_CXX_FLAGS_INIT "-mcmodel=medany --specs=${_specs}")
# Semihosted stdio; the hosted start file passes main's status to exit; the board's RAM at
# 0x80000000 holds the program's 4 MiB of "flash" and, after it, 4 MiB of RAM.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "--oslib=semihost --crt0=hosted -Wl,--defsym=__flash=0x80000000,--defsym=__flash_size=0x400000,--defsym=__ram=0x80400000,--defsym=__ram_size=0x400000")
libc_probe_checks_compile_only()
# The board has no program loader of its own; the wrapper puts the console on stdout.
libc_probe_emulator("${CMAKE_CURRENT_LIST_DIR}/run-riscv64-virt" "${_qemu}" VERSION "${_qemu}" --version)

libc_probe_picolibc_version("${_cc}" "${_specs}")
