// Standard output on an AVR: avr-libc's stdout is nothing until a program sets it, so this puts it on UART0.
//
// Linked into every program of the AVR builds (LIBC_PROBE_STARTUP_SOURCES). A constructor, run by
// avr-libc's start-up before main, enables the transmitter and makes a write-only stream of it
// stdout. exit() ends in the .fini0 code below: interrupts off, then sleep, which is where
// cmake/run-simavr stops the simulation. C++, as the probes are, so it takes their flags as they are.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdio.h>

static int uart_put(char byte, FILE *)
{
    loop_until_bit_is_set(UCSR0A, UDRE0);
    UDR0 = static_cast<uint8_t>(byte);
    return 0;
}

static FILE uart_stream;

__attribute__((constructor)) static void uart_stdout()
{
    UBRR0 = 0;  // the fastest rate: the simulated line has no other end to agree with
    UCSR0B = _BV(TXEN0);
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    fdev_setup_stream(&uart_stream, uart_put, nullptr, _FDEV_SETUP_WRITE);
    stdout = &uart_stream;
}

// After exit() has run everything else: let the last byte leave the UART, then stop for good.
__attribute__((section(".fini0"), naked, used)) static void stop_after_exit()
{
    loop_until_bit_is_set(UCSR0A, UDRE0);
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    sleep_enable();
    cli();
    sleep_cpu();
}
