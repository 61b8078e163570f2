# Toolchain for the probe against newlib configured with --enable-newlib-io-c99-formats on 64-bit RISC-V,
# static, its system calls made by libgloss as Linux's, run by qemu-riscv64: built here from Debian's
# newlib-source by scripts/make-source-builds.
set(LIBC_PROBE_DISPLAY_NAME
    "newlib with --enable-newlib-io-c99-formats, 64-bit RISC-V, static, under qemu-riscv64, built from Debian's newlib-source")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
# The option is newlib's configure switch, which scripts/make-source-builds passes on top of the ones
# Debian's ARM newlib is configured with; it gives printf and scanf hh, j, z, t and %a.
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically for a bare-metal target: the routines are part of the program"
    MACHINE "qemu-riscv64 user mode, its default CPU (rv64gc)"
    OPTIONS --enable-newlib-io-c99-formats)

libc_probe_require_program(_cc riscv64-unknown-elf-gcc gcc-riscv64-unknown-elf)
libc_probe_require_program(_cxx riscv64-unknown-elf-g++ gcc-riscv64-unknown-elf)
# What the source build needs besides the compiler: make, xz for the tarball.
libc_probe_packages(make xz-utils)
libc_probe_source_build(_newlib newlib-source)
libc_probe_require_program(_qemu qemu-riscv64-static qemu-user-static)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# newlib's headers; -B finds its crt0.o and the driver's own -lc -lgloss there. libgloss's RISC-V
# system calls are ecalls with Linux's numbers (write, brk, exit), which qemu's user mode serves, so
# no board and no semihosting is needed.
set(CMAKE_C_FLAGS_INIT "-isystem ${_newlib}/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_newlib}/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${_newlib}/lib/")
libc_probe_checks_compile_only()
libc_probe_emulator("${_qemu}")

libc_probe_version_from("_NEWLIB_VERSION \"([^\"]+)\"" "${_cc}" -isystem "${_newlib}/include"
    -dM -E -include newlib.h -x c /dev/null)
