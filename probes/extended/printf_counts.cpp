// Counts and sizes of formatted output: %n under every length modifier, return values on truncation,
// sprintf's and printf's returns, positional arguments and the ' flag in the C locale.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "calls.h"
#include "groups.h"

// snprintf whose format stores a count through %n into the guarded slot n.
#if LIBC_PROBE_HAVE_SNPRINTF
#define SNPRINTF_COUNT(T, ...)                                                 \
    do {                                                                       \
        if (CALL_BEGINS("snprintf(buf, sizeof buf, " #__VA_ARGS__ ")")) {      \
            static guarded<T> n;                                               \
            fill_guard(&n, sizeof n);                                          \
            fill_output();                                                     \
            errno = 0;                                                         \
            int returned = snprintf(probe_out.text, sizeof probe_out.text, __VA_ARGS__); \
            field_errno();                                                     \
            field_return(returned);                                            \
            field_output();                                                    \
            field_stored("n", n);                                              \
            line_end();                                                        \
        }                                                                      \
    } while (0)
#else
#define SNPRINTF_COUNT(T, ...) ABSENT_CALL("snprintf(buf, sizeof buf, " #__VA_ARGS__ ")", "snprintf")
#endif

void printf_count_group()
{
    SNPRINTF_COUNT(int, "abc%n", &n.value);
    SNPRINTF_COUNT(signed char, "abcde%hhn", &n.value);
    SNPRINTF_COUNT(short, "abcde%hn", &n.value);
    SNPRINTF_COUNT(long, "abcde%ln", &n.value);
    SNPRINTF_COUNT(long long, "abcde%lln", &n.value);
    SNPRINTF_COUNT(intmax_t, "abcde%jn", &n.value);
    // %zn stores through the signed type of size_t's width, which C does not name; ptrdiff_t is it here.
    SNPRINTF_COUNT(ptrdiff_t, "abcde%zn", &n.value);
    SNPRINTF_COUNT(ptrdiff_t, "abcde%tn", &n.value);
    SNPRINTF_COUNT(int, "%5d%n|", 1, &n.value);

    SNPRINTF_N(5, "%s", "hello, world");
    SNPRINTF_N(1, "%s", "hello");
    SNPRINTF_N(0, "%s", "hello");
    SNPRINTF_N(6, "%d", -12345);
    if (CALL_BEGINS("snprintf(nullptr, 0, \"%d\", 123456)")) {
#if LIBC_PROBE_HAVE_SNPRINTF
        errno = 0;
        int returned = snprintf(nullptr, 0, "%d", 123456);
        field_errno();
        field_return(returned);
        line_end();
#else
        absent_line("snprintf");
#endif
    }
    SPRINTF("%s%d", "abc", 12);
    // An empty format is the input here: its return value and the lone null it writes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    SPRINTF("");
#pragma GCC diagnostic pop
    SPRINTF("%c", 0);
    PRINTF("printf: %d\n", 12345);
    PRINTF("printf: %s|%5s\n", "", "ab");
    PRINTF("printf: %.3e\n", 2.5);
    // POSIX's numbered arguments and the thousands' grouping flag are beyond ISO C, which
    // -Wpedantic warns of; they are what these calls probe.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    SNPRINTF("%2$s %1$d", 7, "x");
    SNPRINTF("%1$d %1$d", 5);
    SNPRINTF("%2$*1$d|", 6, 42);
    SNPRINTF("%'d", 1234567);
    SNPRINTF("%'.2f", 1234567.5);
#pragma GCC diagnostic pop
}
