# Toolchain for the probe against avr-libc on an 8-bit AVR, the ATmega1284P, static, run by simavr
# through cmake/run-simavr (built at configure from libsimavr-dev), output read from UART0.
set(LIBC_PROBE_DISPLAY_NAME "avr-libc, 8-bit AVR (ATmega1284P), static, under simavr")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/avr-simavr.cmake)
libc_probe_avr_simavr(atmega1284p 16000000 16)
