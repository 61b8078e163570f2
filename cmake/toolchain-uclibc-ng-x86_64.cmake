# Toolchain for the probe against uClibc-ng on 64-bit x86, static, run natively: built here from Debian's
# uclibc-source by scripts/make-source-builds (its default configuration with wide characters), linked
# statically against its libc.a.
set(LIBC_PROBE_DISPLAY_NAME "uClibc-ng, 64-bit x86, static, built from Debian's uclibc-source")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
# The default configuration keeps hexadecimal floating point (%a, strtod's 0x form) and locales off.
# Its shared libraries stay on: libc.a holds the static loader's support (_dl_pagesize) only then.
# Its features.h promises Annex F (__STDC_IEC_559__) wherever floating point is configured in, as here.
libc_probe_properties(LINKAGE static INTERPOSABLE OFF ANNEX_F ON
    BECAUSE "linked statically: the routines are part of the program"
    CONFIGURATION HAVE_SHARED=y UCLIBC_HAS_WCHAR=y UCLIBC_HAS_LOCALE=n UCLIBC_HAS_HEXADECIMAL_FLOATS=n
    # printf("+10%% =:%+10%:\n") writes "+10%:": the bad conversion takes " =:" with it.
    UNLABELLED "+10% =:")

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)
# What the source build needs besides the compiler: make, xz for the tarball, the kernel's headers.
libc_probe_packages(make xz-utils linux-libc-dev)
libc_probe_source_build(_uclibc uclibc-source)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# uClibc-ng's headers ahead of glibc's; the kernel's (linux/, asm/) are found where they always are.
set(CMAKE_C_FLAGS_INIT "-isystem ${_uclibc}/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_uclibc}/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static ${_uclibc}/lib/crt1.o ${_uclibc}/lib/crti.o")
# After the objects, so the archive resolves what they call; crtn.o closes what crti.o opened.
set(CMAKE_C_STANDARD_LIBRARIES "${_uclibc}/lib/libc.a -lgcc ${_uclibc}/lib/crtn.o")
set(CMAKE_CXX_STANDARD_LIBRARIES "${_uclibc}/lib/libc.a -lgcc ${_uclibc}/lib/crtn.o")
libc_probe_checks_compile_only()

# The upstream part of the source package's version it was built from (1.0.35 of 1.0.35-1).
libc_probe_version_from("^([0-9][0-9.]*)" cat "${_uclibc}/.libc-probe-source-version")
