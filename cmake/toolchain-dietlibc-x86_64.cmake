# Toolchain for the probe against dietlibc, 64-bit, linked statically.
set(LIBC_PROBE_DISPLAY_NAME "dietlibc, 64-bit x86, static")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF
    BECAUSE "linked statically: the routines are part of the program")

libc_probe_require_program(_cc gcc gcc)
libc_probe_require_program(_cxx g++ g++)
libc_probe_require_program(_diet diet dietlibc-dev)
libc_probe_require_file(_dietroot dietlibc-dev
    /usr/lib/x86_64-linux-gnu/diet /usr/lib/diet /opt/diet)
libc_probe_require_file(_start dietlibc-dev "${_dietroot}/lib-x86_64/start.o")

set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cxx}")
# What `diet gcc` adds, spelled out: the diet wrapper leaves g++ command lines alone.
set(CMAKE_C_FLAGS_INIT "-isystem ${_dietroot}/include -D__dietlibc__")
# dietlibc's <sys/cdefs.h> defines inline away whenever __STRICT_ANSI__ is set and
# __STDC_VERSION__ predates C99, which is always so in C++: its C++ inline putc and friends then
# become plain definitions in every object and the link fails on duplicates.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_dietroot}/include -D__dietlibc__ -U__STRICT_ANSI__")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static ${_start}")
# After the objects, so the archive resolves what they call.
set(CMAKE_C_STANDARD_LIBRARIES "${_dietroot}/lib-x86_64/libc.a -lgcc")
set(CMAKE_CXX_STANDARD_LIBRARIES "${_dietroot}/lib-x86_64/libc.a -lgcc")
libc_probe_checks_compile_only()

# The version as dietlibc states it, without the Debian snapshot and revision it appends (0.34~cvs...-14).
libc_probe_version_from("diet version ([0-9][0-9.]*)" "${_diet}" -v)
