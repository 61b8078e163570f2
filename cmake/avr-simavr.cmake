# libc_probe_avr_simavr(<mcu> <hertz> <KB of RAM> [OPTIONS <link switch>...]): avr-libc on the AVR <mcu>, built by
# gcc-avr and run by simavr at <hertz> through cmake/run-simavr, which configure compiles from its C
# source against libsimavr-dev into the build tree. cmake/avr-uart-stdio.cpp, linked into every
# program, gives the program a stdout on UART0 and ends it in the sleep the runner stops at.
# OPTIONS: link switches of the build's own (avr-libc's floating-point printf), stated as its OPTIONS.
macro(libc_probe_avr_simavr mcu hertz ram_kb)
    cmake_parse_arguments(_avr "" "" "OPTIONS" ${ARGN})
    # int is 16 bits wide, double is float; no shared libraries, no program loader, no arguments.
    libc_probe_properties(LINKAGE static INTERPOSABLE OFF
        BECAUSE "linked statically for a bare-metal microcontroller: the routines are part of the program"
        MACHINE "${mcu} at ${hertz} Hz (simavr), standard output on UART0" INT_BITS 16
        EXTENDED_DOES_NOT_FIT "about 20 KB of RAM, its texts among it (avr-gcc keeps them in RAM); the ${mcu} has ${ram_kb} KB"
        OPTIONS ${_avr_OPTIONS})
    libc_probe_require_program(_cc avr-gcc gcc-avr)
    libc_probe_require_program(_cxx avr-g++ gcc-avr)
    libc_probe_require_file(_libc avr-libc /usr/lib/avr/include/avr/version.h)
    libc_probe_require_program(_host_cc cc gcc)
    libc_probe_require_file(_simavr_header libsimavr-dev /usr/include/simavr/sim_avr.h)

    set(CMAKE_SYSTEM_NAME Generic)
    set(CMAKE_SYSTEM_PROCESSOR avr)
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    set(CMAKE_C_FLAGS_INIT "-mmcu=${mcu} -DF_CPU=${hertz}UL")
    set(CMAKE_CXX_FLAGS_INIT "-mmcu=${mcu} -DF_CPU=${hertz}UL")
    list(JOIN _avr_OPTIONS " " CMAKE_EXE_LINKER_FLAGS_INIT)
    libc_probe_checks_compile_only()
    # Declared by <string.h> and <locale.h>, defined nowhere: the compile-only checks cannot tell.
    set(LIBC_PROBE_DECLARED_ONLY strerror setlocale)
    set(LIBC_PROBE_STARTUP_SOURCES "${CMAKE_CURRENT_LIST_DIR}/avr-uart-stdio.cpp")

    set(_runner "${CMAKE_BINARY_DIR}/run-simavr")
    set(LIBC_PROBE_SETUP_COMMAND "${_host_cc}" -std=c99 -O2 -Wall -Wextra -Werror
        -o "${_runner}" "${CMAKE_CURRENT_LIST_DIR}/run-simavr.c" -lsimavr)
    libc_probe_emulator("${_runner}" --mcu ${mcu} --frequency ${hertz} VERSION dpkg-query -W simavr)
    libc_probe_version_from("__AVR_LIBC_VERSION_STRING__ \"([^\"]+)\""
        "${_cc}" -mmcu=${mcu} -dM -E -include avr/version.h -x c /dev/null)
endmacro()
