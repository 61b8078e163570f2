# Toolchain for the probe against glibc's 32-bit x86 build (multilib), linked dynamically, run natively.
set(LIBC_PROBE_DISPLAY_NAME "glibc, 32-bit x86 (multilib), dynamic")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON ANNEX_F ON)

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)
# The driver answers with a bare name when it has no such file for -m32.
execute_process(COMMAND "${_cc}" -m32 -print-file-name=libc.so.6 OUTPUT_VARIABLE _libc OUTPUT_STRIP_TRAILING_WHITESPACE)
libc_probe_require_file(_libc gcc-12-multilib "${_libc}" /usr/lib32/libc.so.6)
execute_process(COMMAND "${_cxx}" -m32 -print-file-name=libstdc++.so OUTPUT_VARIABLE _cxxlib OUTPUT_STRIP_TRAILING_WHITESPACE)
# g++'s <stdlib.h> wrapper needs the 32-bit C++ configuration headers even for C-only code.
libc_probe_require_file(_cxxlib g++-12-multilib "${_cxxlib}" /usr/lib32/libstdc++.so)

set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
# glibc's <errno.h> reaches the kernel's <asm/errno.h>, which Debian's multilib packages (without
# the gcc-multilib metapackage, which the cross compilers conflict with) do not put on the 32-bit
# search path; the extended probe includes it. x86's is asm-generic's for both widths, so the 64-bit
# folder's is offered.
set(LIBC_PROBE_EXTENDED_ASM_FOLDER /usr/include/x86_64-linux-gnu/asm)

libc_probe_glibc_version("${_libc}")
