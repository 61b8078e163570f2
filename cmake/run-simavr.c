/* Runs an AVR program on simavr and copies the bytes it writes to UART0 to standard output unchanged. */
/*
 * Usage: run-simavr --mcu NAME --frequency HZ [--time-limit SECONDS] PROGRAM [ARGUMENT...]
 *
 * The program gets no arguments (an AVR has no command line): any given are ignored. The run ends
 * when the program sleeps with interrupts off (simavr's own end, which cmake/avr-uart-stdio.cpp's
 * exit path takes): status 0. A program that crashes the core exits 1; one still running after
 * the time limit (default 60 s) is stopped with status 124; bad arguments or an unreadable
 * program exit 2. simavr's own messages go to standard error, never among the UART's bytes.
 */
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>

static volatile sig_atomic_t out_of_time;

static void on_alarm(int signal_number)
{
    (void)signal_number;
    out_of_time = 1;
}

/* simavr's messages, errors only, on standard error: standard output carries the UART alone. */
static void log_to_stderr(avr_t *avr, const int level, const char *format, va_list arguments)
{
    (void)avr;
    if (level <= LOG_ERROR)
        vfprintf(stderr, format, arguments);
}

static void uart_byte(struct avr_irq_t *irq, uint32_t value, void *unused)
{
    (void)irq;
    (void)unused;
    putchar((int)(value & 0xff));
}

static int usage(const char *problem)
{
    fprintf(stderr, "run-simavr: %s\nusage: run-simavr --mcu NAME --frequency HZ [--time-limit SECONDS] "
                    "PROGRAM [ARGUMENT...]\n", problem);
    return 2;
}

int main(int argc, char **argv)
{
    const char *mcu = NULL;
    unsigned long frequency = 0;
    unsigned long time_limit = 60;
    int next = 1;
    while (next + 1 < argc && strncmp(argv[next], "--", 2) == 0) {
        char *end = NULL;
        if (strcmp(argv[next], "--mcu") == 0) {
            mcu = argv[next + 1];
        } else if (strcmp(argv[next], "--frequency") == 0) {
            frequency = strtoul(argv[next + 1], &end, 10);
            if (*end != '\0' || frequency == 0)
                return usage("--frequency takes a number of hertz");
        } else if (strcmp(argv[next], "--time-limit") == 0) {
            time_limit = strtoul(argv[next + 1], &end, 10);
            if (*end != '\0' || time_limit == 0)
                return usage("--time-limit takes a whole number of seconds");
        } else {
            return usage("unknown option");
        }
        next += 2;
    }
    if (mcu == NULL || frequency == 0 || next >= argc)
        return usage("--mcu, --frequency and a program are needed");

    avr_global_logger_set(log_to_stderr);
    elf_firmware_t firmware;
    memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(argv[next], &firmware) != 0) {
        fprintf(stderr, "run-simavr: cannot read the AVR program '%s'\n", argv[next]);
        return 2;
    }
    avr_t *avr = avr_make_mcu_by_name(mcu);
    if (avr == NULL) {
        fprintf(stderr, "run-simavr: simavr knows no AVR named '%s'\n", mcu);
        return 2;
    }
    avr_init(avr);
    avr->log = LOG_ERROR;
    firmware.frequency = (uint32_t)frequency;
    avr_load_firmware(avr, &firmware);

    /* The UART's console mode would wrap each line in colour codes; its bytes are wanted as they are. */
    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(uint32_t)AVR_UART_FLAG_STDIO;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_t *output = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
    if (output == NULL) {
        fprintf(stderr, "run-simavr: the %s has no UART0\n", mcu);
        return 2;
    }
    avr_irq_register_notify(output, uart_byte, NULL);

    signal(SIGALRM, on_alarm);
    alarm((unsigned)time_limit);
    int state = cpu_Running;
    while (!out_of_time) {
        state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed)
            break;
    }
    fflush(stdout);
    if (out_of_time) {
        fprintf(stderr, "run-simavr: the program still ran after %lu s; stopped\n", time_limit);
        return 124;
    }
    if (state == cpu_Crashed) {
        fprintf(stderr, "run-simavr: the program crashed the AVR core\n");
        return 1;
    }
    return 0;
}
