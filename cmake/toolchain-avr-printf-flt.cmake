# Toolchain for the probe against avr-libc with its floating-point printf (-Wl,-u,vfprintf -lprintf_flt
# -lm, the switches avr-libc's users turn on), on the ATmega1284P under simavr as avr-atmega1284p.
set(LIBC_PROBE_DISPLAY_NAME "avr-libc with printf_flt, 8-bit AVR (ATmega1284P), static, under simavr")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/avr-simavr.cmake)
libc_probe_avr_simavr(atmega1284p 16000000 16 OPTIONS "-Wl,-u,vfprintf" -lprintf_flt -lm)
