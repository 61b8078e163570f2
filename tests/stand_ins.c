/* Stand-ins for the routines the probe calls, preloaded ahead of the C library by the tests.
 * Each answers with a value no real library gives, so the transcript shows whether the
 * probe really asked the library. printf forwards to the real vprintf and counts its calls. */
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

/* Declared here rather than through <stdio.h>, <stdlib.h>, <string.h> and <ctype.h>, whose
 * macros, inline versions and symbol redirections would rename or replace the functions below. */
int vprintf(const char *format, va_list args);
char *getenv(const char *name);

static int printf_calls;

int printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int written = vprintf(format, args);
    va_end(args);
    printf_calls++;
    return written;
}

int isdigit(int code) { return 1000000 + code; }
int iscntrl(int code) { return 2000000 + code; }
int isprint(int code) { return 3000000 + code; }
int atoi(const char *text) { (void)text; return -271828; }

/* Brackets the copy, so every line that shows the copied text shows the stand-in. */
char *strcpy(char *destination, const char *source)
{
    char *out = destination;
    *out++ = '<';
    while (*source)
        *out++ = *source++;
    *out++ = '>';
    *out = '\0';
    return destination;
}

/* Assigns nothing, so every target keeps what earlier probes left in it. */
int sscanf(const char *text, const char *format, ...)
{
    (void)text;
    (void)format;
    return 4242;
}

int __isoc99_sscanf(const char *text, const char *format, ...)
{
    (void)text;
    (void)format;
    return 4242;
}

static void write_count(void) __attribute__((destructor));

static void write_count(void)
{
    const char *path = getenv("LIBC_PROBE_STAND_INS_COUNT");
    if (!path)
        return;
    char digits[16];
    char *first = digits + sizeof digits;
    int value = printf_calls;
    do
        *--first = (char)('0' + value % 10);
    while ((value /= 10) != 0);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    if (write(fd, first, (size_t)(digits + sizeof digits - first)) < 0) {
        /* Nothing to report to: the count file is simply missing or short. */
    }
    close(fd);
}
