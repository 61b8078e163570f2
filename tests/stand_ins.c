/* Stand-ins for the routines the probe calls, preloaded ahead of the C library by the tests.
 * Each answers with a value no real library gives, so the transcript shows whether the
 * probe really asked the library. printf forwards to the real vprintf and counts its calls.
 * When LIBC_PROBE_STAND_INS_LOG names a file, every call is also recorded there, one line
 * each, so a test can hold the probe's real calls and arguments to the line table:
 *   isdigit CODE RESULT            (likewise iscntrl, isprint)
 *   atoi "TEXT" RESULT
 *   strcpy DESTINATION "SOURCE"
 *   sscanf TEXT_ADDRESS "TEXT" "FORMAT" RESULT TARGET_ADDRESS...
 *   printf "FORMAT" ARGUMENT...    each argument as its conversion reads it:
 *                                  d VALUE (an int), s ADDRESS "TEXT" (or s 0 null), p ADDRESS
 * Text is quoted with \n, \\, \" and \xHH for every other byte outside printable ASCII. */
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

/* Declared here rather than through <stdio.h>, <stdlib.h>, <string.h> and <ctype.h>, whose
 * macros, inline versions and symbol redirections would rename or replace the functions below. */
int vprintf(const char *format, va_list args);
char *getenv(const char *name);

static int printf_calls;

/* ---- The call record. Built by hand: the routines that would format it are the ones stood in for. */

struct record {
    char text[2048];
    size_t length;
    int overflowed;
};

/* Keeps room at the end for the note that a record was cut short, and its newline. */
enum { record_reserve = 16 };

static void put_char(struct record *r, char c)
{
    if (r->length < sizeof r->text - record_reserve)
        r->text[r->length++] = c;
    else
        r->overflowed = 1;
}

static void put_word(struct record *r, const char *word)
{
    while (*word)
        put_char(r, *word++);
}

static void put_space(struct record *r) { put_char(r, ' '); }

static void put_long(struct record *r, long long value)
{
    char digits[24];
    char *first = digits + sizeof digits;
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    do
        *--first = (char)('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (value < 0)
        put_char(r, '-');
    while (first < digits + sizeof digits)
        put_char(r, *first++);
}

static const char hex_digits[] = "0123456789abcdef";

static void put_address(struct record *r, const void *address)
{
    uintptr_t value = (uintptr_t)address;
    char digits[2 * sizeof value];
    size_t count = 0;
    do
        digits[count++] = hex_digits[value % 16];
    while ((value /= 16) != 0 && count < sizeof digits);
    put_word(r, "0x");
    while (count > 0)
        put_char(r, digits[--count]);
}

static void put_quoted(struct record *r, const char *text)
{
    put_char(r, '"');
    for (; *text; text++) {
        unsigned char byte = (unsigned char)*text;
        if (byte == '\n') {
            put_word(r, "\\n");
        } else if (byte == '\\' || byte == '"') {
            put_char(r, '\\');
            put_char(r, (char)byte);
        } else if (byte < 0x20 || byte >= 0x7f) {
            put_word(r, "\\x");
            put_char(r, hex_digits[byte / 16]);
            put_char(r, hex_digits[byte % 16]);
        } else {
            put_char(r, (char)byte);
        }
    }
    put_char(r, '"');
}

static int log_fd = -2; /* -2: not opened yet; -1: no log asked for, or it cannot be opened */

static void finish(struct record *r)
{
    if (log_fd == -2) {
        const char *path = getenv("LIBC_PROBE_STAND_INS_LOG");
        log_fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (log_fd < 0)
        return;
    for (const char *tail = r->overflowed ? " overflowed\n" : "\n"; *tail; tail++)
        r->text[r->length++] = *tail;
    if (write(log_fd, r->text, r->length) < 0) {
        /* Nothing to report to: the test sees the record short and says so. */
    }
}

/* One conversion specification of a printf or scanf format, as far as its argument's type goes. */
struct conversion {
    const char *next;   /* the character after the conversion specification */
    char kind;          /* the conversion character */
    int star_width;     /* printf: a '*' width or precision takes an int first (counted) */
    int suppressed;     /* scanf: '*' assigns nothing */
    int bare_percent;   /* exactly %%, which takes nothing */
};

static int is_one_of(char c, const char *set)
{
    for (; *set; set++)
        if (c == *set)
            return 1;
    return 0;
}

/* Skips a width or precision: digits, or a '*' that takes an int argument. */
static const char *skip_count(const char *p, struct conversion *c)
{
    if (*p == '*') {
        c->star_width++;
        return p + 1;
    }
    while (*p >= '0' && *p <= '9')
        p++;
    return p;
}

/* Reads the conversion specification that starts just after a '%'. */
static struct conversion read_conversion(const char *p)
{
    struct conversion c = {0, 0, 0, 0, 0};
    const char *start = p;
    if (*p == '*') {
        c.suppressed = 1;
        p++;
    }
    while (is_one_of(*p, "-+ #0'"))
        p++;
    p = skip_count(p, &c); /* the width */
    if (*p == '.')
        p = skip_count(p + 1, &c); /* the precision */
    while (is_one_of(*p, "hlLqjzt"))
        p++;
    if (*p == '[') { /* a scan set: ] right after [ or [^ belongs to the set */
        p++;
        if (*p == '^')
            p++;
        if (*p == ']')
            p++;
        while (*p && *p != ']')
            p++;
        c.kind = '[';
        c.next = *p ? p + 1 : p;
        return c;
    }
    c.kind = *p;
    c.bare_percent = *p == '%' && p == start;
    c.next = *p ? p + 1 : p;
    return c;
}

/* ---- The stand-ins. */

/* Each argument is read as its conversion reads it. A '%' conversion with flags or a width (the
 * probe's %+10%) is not %%: C leaves it undefined, and the probe passes it an int, so one is read. */
static void record_printf(const char *format, va_list args)
{
    struct record r = {{0}, 0, 0};
    put_word(&r, "printf ");
    put_quoted(&r, format);
    for (const char *p = format; *p;) {
        if (*p++ != '%')
            continue;
        struct conversion c = read_conversion(p);
        p = c.next;
        for (int k = 0; k < c.star_width; k++) {
            put_word(&r, " d ");
            put_long(&r, va_arg(args, int));
        }
        if (c.bare_percent)
            continue;
        if (is_one_of(c.kind, "diouxXc%")) {
            put_word(&r, " d ");
            put_long(&r, va_arg(args, int));
        } else if (c.kind == 's') {
            const char *text = va_arg(args, const char *);
            put_word(&r, " s ");
            put_address(&r, text);
            put_space(&r);
            if (text)
                put_quoted(&r, text);
            else
                put_word(&r, "null");
        } else if (c.kind == 'p' || c.kind == 'n') {
            put_word(&r, " p ");
            put_address(&r, va_arg(args, void *));
        } else {
            put_word(&r, " unread-conversion"); /* its argument's type is unknown: stop reading */
            break;
        }
    }
    finish(&r);
}

int printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    record_printf(format, copy);
    va_end(copy);
    int written = vprintf(format, args);
    va_end(args);
    printf_calls++;
    return written;
}

static int record_predicate(const char *name, int code, int result)
{
    struct record r = {{0}, 0, 0};
    put_word(&r, name);
    put_space(&r);
    put_long(&r, code);
    put_space(&r);
    put_long(&r, result);
    finish(&r);
    return result;
}

int isdigit(int code) { return record_predicate("isdigit", code, 1000000 + code); }
int iscntrl(int code) { return record_predicate("iscntrl", code, 2000000 + code); }
int isprint(int code) { return record_predicate("isprint", code, 3000000 + code); }

int atoi(const char *text)
{
    int result = -271828;
    struct record r = {{0}, 0, 0};
    put_word(&r, "atoi ");
    put_quoted(&r, text);
    put_space(&r);
    put_long(&r, result);
    finish(&r);
    return result;
}

/* Brackets the copy, so every line that shows the copied text shows the stand-in. */
char *strcpy(char *destination, const char *source)
{
    struct record r = {{0}, 0, 0};
    put_word(&r, "strcpy ");
    put_address(&r, destination);
    put_space(&r);
    put_quoted(&r, source);
    finish(&r);

    char *out = destination;
    *out++ = '<';
    while (*source)
        *out++ = *source++;
    *out++ = '>';
    *out = '\0';
    return destination;
}

/* Records the text, the format and each target's address; assigns nothing, so every target
 * keeps what earlier probes left in it. */
static int record_sscanf(const char *text, const char *format, va_list targets)
{
    int result = 4242;
    struct record r = {{0}, 0, 0};
    put_word(&r, "sscanf ");
    put_address(&r, text);
    put_space(&r);
    put_quoted(&r, text);
    put_space(&r);
    put_quoted(&r, format);
    put_space(&r);
    put_long(&r, result);
    for (const char *p = format; *p;) {
        if (*p++ != '%')
            continue;
        struct conversion c = read_conversion(p);
        p = c.next;
        if (c.bare_percent || c.suppressed)
            continue;
        put_space(&r);
        put_address(&r, va_arg(targets, void *));
    }
    finish(&r);
    return result;
}

/* The names C libraries' headers give sscanf at the call site: its own, glibc's C99 name, and
 * glibc 2.38's C23 name. Variadic functions cannot forward to one another, hence the macro. */
#define SSCANF_STAND_IN(name)                                     \
    int name(const char *text, const char *format, ...)           \
    {                                                             \
        va_list targets;                                          \
        va_start(targets, format);                                \
        int result = record_sscanf(text, format, targets);        \
        va_end(targets);                                          \
        return result;                                            \
    }

SSCANF_STAND_IN(sscanf)
SSCANF_STAND_IN(__isoc99_sscanf)
SSCANF_STAND_IN(__isoc23_sscanf)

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
