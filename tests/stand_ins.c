/* Stand-ins for the routines the probes call, preloaded ahead of the C library by the tests.
 * Each of the first probe's answers with a value no real library gives, so the transcript shows
 * whether the probe really asked the library. printf forwards to the real vprintf and counts its
 * calls; the extended probe's further routines forward to the library's own.
 * When LIBC_PROBE_STAND_INS_LOG names a file, every call is also recorded there, one line
 * each, so a test can hold the probe's real calls and arguments to the line table:
 *   isdigit CODE RESULT            (likewise every other predicate, toupper and tolower)
 *   atoi "TEXT" RESULT             (likewise atol, atoll)
 *   strcpy DESTINATION "SOURCE"
 *   sscanf TEXT_ADDRESS "TEXT" "FORMAT" RESULT TARGET_ADDRESS...
 *   printf "FORMAT" ARGUMENT...    each argument as its conversion reads it:
 *                                  d VALUE (an int, or the signed type a length modifier names),
 *                                  u VALUE (the unsigned type a length modifier names),
 *                                  f BITS (a double), L BITS (a long double, as the double nearest it),
 *                                  s ADDRESS "TEXT" (or s 0 null), w ADDRESS (a wide string), p ADDRESS;
 *                                  a numbered argument ("%2$s") ends the list with "positional"
 *   snprintf DESTINATION SIZE "FORMAT" RESULT ARGUMENT...
 *   sprintf DESTINATION "FORMAT" RESULT ARGUMENT...
 *   strtol "TEXT" BASE RESULT      (likewise strtoul, strtoll, strtoull, strtoimax, strtoumax; an
 *                                  unsigned result as the long long of its bits)
 *   strtod "TEXT"                  (likewise strtof, strtold)
 *   strerror NUMBER
 *   setlocale CATEGORY "NAME"      (or setlocale CATEGORY null)
 *   line "LABEL"                   the probe's own fwrite of a line, up to " =>": what the calls since
 *                                  the previous one were for (the real fwrite then writes it)
 *   printed                        after a printf, once the probe has written a line through fwrite:
 *                                  the line printf wrote
 * Text is quoted with \n, \\, \" and \xHH for every other byte outside printable ASCII. */
#define _GNU_SOURCE /* RTLD_NEXT */
#include <dlfcn.h>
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

static void put_unsigned(struct record *r, unsigned long long value)
{
    char digits[24];
    char *first = digits + sizeof digits;
    do
        *--first = (char)('0' + value % 10);
    while ((value /= 10) != 0);
    while (first < digits + sizeof digits)
        put_char(r, *first++);
}

/* A double's bits, most significant first, as 0x and sixteen digits. */
static void put_double_bits(struct record *r, double value)
{
    union {
        double value;
        uint64_t bits;
    } pun;
    pun.value = value;
    put_word(r, "0x");
    for (int shift = 60; shift >= 0; shift -= 4)
        put_char(r, hex_digits[(pun.bits >> shift) & 15]);
}

static void put_quoted_bytes(struct record *r, const char *text, size_t count)
{
    put_char(r, '"');
    for (const char *end = text + count; text < end; text++) {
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

static size_t text_length(const char *text)
{
    size_t length = 0;
    while (text[length])
        length++;
    return length;
}

static void put_quoted(struct record *r, const char *text) { put_quoted_bytes(r, text, text_length(text)); }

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
    int positional;     /* printf: a numbered argument ("%2$d"), read in no fixed order */
    char length[3];     /* the length modifier: "", "h", "hh", "l", "ll", "j", "z", "t", "L" or "q" */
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
    struct conversion c = {0, 0, 0, 0, 0, 0, {0, 0, 0}};
    const char *start = p;
    for (const char *digit = p; *digit >= '0' && *digit <= '9'; digit++)
        if (digit[1] == '$')
            c.positional = 1;
    if (*p == '*') {
        c.suppressed = 1;
        p++;
    }
    while (is_one_of(*p, "-+ #0'"))
        p++;
    p = skip_count(p, &c); /* the width */
    if (*p == '.')
        p = skip_count(p + 1, &c); /* the precision */
    for (size_t k = 0; is_one_of(*p, "hlLqjzt"); p++)
        if (k < sizeof c.length - 1)
            c.length[k++] = *p;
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

static int length_is(const struct conversion *c, const char *length)
{
    size_t k = 0;
    for (; length[k]; k++)
        if (c->length[k] != length[k])
            return 0;
    return c->length[k] == '\0';
}

/* An integer conversion's argument: without a length modifier an int (an unsigned conversion's
 * too, as it always was recorded); with one, the type it names, signed or not as the conversion is. */
static void record_integer(struct record *r, const struct conversion *c, va_list *args)
{
    int is_signed = !is_one_of(c->kind, "ouxX");
    if (c->length[0] == '\0' || length_is(c, "h") || length_is(c, "hh") || c->kind == 'c' || c->kind == '%') {
        put_word(r, " d ");
        put_long(r, va_arg(*args, int));
    } else if (length_is(c, "l")) {
        put_word(r, is_signed ? " d " : " u ");
        if (is_signed)
            put_long(r, va_arg(*args, long));
        else
            put_unsigned(r, va_arg(*args, unsigned long));
    } else if (length_is(c, "j")) {
        put_word(r, is_signed ? " d " : " u ");
        if (is_signed)
            put_long(r, va_arg(*args, intmax_t));
        else
            put_unsigned(r, va_arg(*args, uintmax_t));
    } else if (length_is(c, "z")) {
        put_word(r, is_signed ? " d " : " u ");
        if (is_signed)
            put_long(r, va_arg(*args, ptrdiff_t)); /* the signed type of size_t's width */
        else
            put_unsigned(r, va_arg(*args, size_t));
    } else if (length_is(c, "t")) {
        put_word(r, " d ");
        put_long(r, va_arg(*args, ptrdiff_t));
    } else { /* ll, q */
        put_word(r, is_signed ? " d " : " u ");
        if (is_signed)
            put_long(r, va_arg(*args, long long));
        else
            put_unsigned(r, va_arg(*args, unsigned long long));
    }
}

/* Each argument is read as its conversion reads it. A '%' conversion with flags or a width is not
 * %%: C leaves it undefined. The first probe passes its %+10% an int, so printf reads one there
 * (percent_takes_int); the extended probe passes its %5% nothing. */
static void record_arguments(struct record *r, const char *format, va_list given, int percent_takes_int)
{
    va_list args; /* a local copy, whose address can be handed on (a parameter's may not be a va_list *) */
    va_copy(args, given);
    for (const char *p = format; *p;) {
        if (*p++ != '%')
            continue;
        struct conversion c = read_conversion(p);
        p = c.next;
        if (c.positional) {
            put_word(r, " positional"); /* the arguments' order is the format's to say: stop reading */
            break;
        }
        int star_widths = c.star_width + c.suppressed; /* a leading '*' is scanf's, and a width here */
        for (int k = 0; k < star_widths; k++) {
            put_word(r, " d ");
            put_long(r, va_arg(args, int));
        }
        if (c.bare_percent || (c.kind == '%' && !percent_takes_int))
            continue;
        if (is_one_of(c.kind, "diouxXc%")) {
            record_integer(r, &c, &args);
        } else if (c.kind == 's' && length_is(&c, "l")) {
            put_word(r, " w ");
            put_address(r, va_arg(args, void *));
        } else if (c.kind == 's') {
            const char *text = va_arg(args, const char *);
            put_word(r, " s ");
            put_address(r, text);
            put_space(r);
            if (text)
                put_quoted(r, text);
            else
                put_word(r, "null");
        } else if (c.kind == 'p' || c.kind == 'n') {
            put_word(r, " p ");
            put_address(r, va_arg(args, void *));
        } else if (is_one_of(c.kind, "fFeEgGaA") && length_is(&c, "L")) {
            put_word(r, " L ");
            put_double_bits(r, (double)va_arg(args, long double));
        } else if (is_one_of(c.kind, "fFeEgGaA")) {
            put_word(r, " f ");
            put_double_bits(r, va_arg(args, double));
        } else {
            put_word(r, " unread-conversion"); /* its argument's type is unknown: stop reading */
            break;
        }
    }
    va_end(args);
}

static void record_printf(const char *format, va_list args)
{
    struct record r = {{0}, 0, 0};
    put_word(&r, "printf ");
    put_quoted(&r, format);
    record_arguments(&r, format, args, 1);
    finish(&r);
}

/* Set once the probe writes a line through fwrite, as the extended probe writes all of its own. */
static int lines_through_fwrite;

/* In the extended probe's record, the line printf wrote (its text is the library's, not the
 * probe's) is marked as a line of its own; the first probe's lines are all printf's, and its
 * record stays without these marks. */
static void record_printed(void)
{
    if (!lines_through_fwrite)
        return;
    struct record r = {{0}, 0, 0};
    put_word(&r, "printed");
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
    record_printed();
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

/* ---- The extended probe's routines besides those above: recorded, then answered by the library's
 * own routine, found behind this one. Faked answers would also reach every other program the
 * preload is handed to on its way to the probe (a release root's entering shell parses numbers with
 * strtoimax), and the extended probe's record is what its tests read. */

/* The library's own routine of that name, or of the fallback name (glibc 2.38's C23 names of the
 * strto* family exist only there); null when there is none. */
static void *real_routine(const char *name, const char *fallback)
{
    void *found = dlsym(RTLD_NEXT, name);
    return found || !fallback ? found : dlsym(RTLD_NEXT, fallback);
}

/* An object pointer's bits as a function's: POSIX's way with dlsym's answer. */
#define REAL(type, variable, name, fallback)                              \
    static type *variable;                                                \
    if (!variable)                                                        \
        *(void **)&variable = real_routine(name, fallback)

int vsnprintf(char *destination, size_t size, const char *format, va_list args);
int vsprintf(char *destination, const char *format, va_list args);

static void record_output(const char *routine, char *destination, const size_t *size, const char *format,
                          int result, va_list args)
{
    struct record r = {{0}, 0, 0};
    put_word(&r, routine);
    put_space(&r);
    put_address(&r, destination);
    if (size) {
        put_space(&r);
        put_unsigned(&r, *size);
    }
    put_space(&r);
    put_quoted(&r, format);
    put_space(&r);
    put_long(&r, result);
    record_arguments(&r, format, args, 0);
    finish(&r);
}

int snprintf(char *destination, size_t size, const char *format, ...)
{
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    int result = vsnprintf(destination, size, format, args);
    record_output("snprintf", destination, &size, format, result, copy);
    va_end(copy);
    va_end(args);
    return result;
}

int sprintf(char *destination, const char *format, ...)
{
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    int result = vsprintf(destination, format, args);
    record_output("sprintf", destination, 0, format, result, copy);
    va_end(copy);
    va_end(args);
    return result;
}

static void record_strto(const char *routine, const char *text, int base, long long result)
{
    struct record r = {{0}, 0, 0};
    put_word(&r, routine);
    put_space(&r);
    put_quoted(&r, text);
    put_space(&r);
    put_long(&r, base);
    put_space(&r);
    put_long(&r, result);
    finish(&r);
}

/* Each under its own name and glibc 2.38's C23 name, which its headers give the call. */
#define STRTO_STAND_IN(type, name, own_name)                               \
    type own_name(const char *text, char **end, int base)                  \
    {                                                                      \
        typedef type routine_type(const char *, char **, int);             \
        REAL(routine_type, real, #own_name, #name);                        \
        type result = real ? real(text, end, base) : 0;                    \
        record_strto(#name, text, base, (long long)result);                \
        return result;                                                     \
    }

STRTO_STAND_IN(long, strtol, strtol)
STRTO_STAND_IN(unsigned long, strtoul, strtoul)
STRTO_STAND_IN(long long, strtoll, strtoll)
STRTO_STAND_IN(unsigned long long, strtoull, strtoull)
STRTO_STAND_IN(intmax_t, strtoimax, strtoimax)
STRTO_STAND_IN(uintmax_t, strtoumax, strtoumax)
STRTO_STAND_IN(long, strtol, __isoc23_strtol)
STRTO_STAND_IN(unsigned long, strtoul, __isoc23_strtoul)
STRTO_STAND_IN(long long, strtoll, __isoc23_strtoll)
STRTO_STAND_IN(unsigned long long, strtoull, __isoc23_strtoull)
STRTO_STAND_IN(intmax_t, strtoimax, __isoc23_strtoimax)
STRTO_STAND_IN(uintmax_t, strtoumax, __isoc23_strtoumax)

static void record_text_call(const char *routine, const char *text)
{
    struct record r = {{0}, 0, 0};
    put_word(&r, routine);
    put_space(&r);
    put_quoted(&r, text);
    finish(&r);
}

#define STRTO_FLOATING_STAND_IN(type, name)                                \
    type name(const char *text, char **end)                                \
    {                                                                      \
        typedef type routine_type(const char *, char **);                  \
        REAL(routine_type, real, #name, 0);                                \
        record_text_call(#name, text);                                     \
        return real ? real(text, end) : 0;                                 \
    }

STRTO_FLOATING_STAND_IN(double, strtod)
STRTO_FLOATING_STAND_IN(float, strtof)
STRTO_FLOATING_STAND_IN(long double, strtold)

#define ATO_STAND_IN(type, name)                                           \
    type name(const char *text)                                            \
    {                                                                      \
        typedef type routine_type(const char *);                           \
        REAL(routine_type, real, #name, 0);                                \
        type result = real ? real(text) : 0;                               \
        struct record r = {{0}, 0, 0};                                     \
        put_word(&r, #name " ");                                           \
        put_quoted(&r, text);                                              \
        put_space(&r);                                                     \
        put_long(&r, result);                                              \
        finish(&r);                                                        \
        return result;                                                     \
    }

ATO_STAND_IN(long, atol)
ATO_STAND_IN(long long, atoll)

#define CODE_STAND_IN(name)                                                \
    int name(int code)                                                     \
    {                                                                      \
        typedef int routine_type(int);                                     \
        REAL(routine_type, real, #name, 0);                                \
        return record_predicate(#name, code, real ? real(code) : 0);       \
    }

CODE_STAND_IN(isalpha)
CODE_STAND_IN(isalnum)
CODE_STAND_IN(isblank)
CODE_STAND_IN(isgraph)
CODE_STAND_IN(islower)
CODE_STAND_IN(isupper)
CODE_STAND_IN(ispunct)
CODE_STAND_IN(isspace)
CODE_STAND_IN(isxdigit)
CODE_STAND_IN(toupper)
CODE_STAND_IN(tolower)

char *strerror(int number)
{
    typedef char *routine_type(int);
    REAL(routine_type, real, "strerror", 0);
    struct record r = {{0}, 0, 0};
    put_word(&r, "strerror ");
    put_long(&r, number);
    finish(&r);
    return real ? real(number) : 0;
}

char *setlocale(int category, const char *name)
{
    typedef char *routine_type(int, const char *);
    REAL(routine_type, real, "setlocale", 0);
    struct record r = {{0}, 0, 0};
    put_word(&r, "setlocale ");
    put_long(&r, category);
    put_space(&r);
    if (name)
        put_quoted(&r, name);
    else
        put_word(&r, "null");
    finish(&r);
    return real ? real(category, name) : 0;
}

/* The extended probe writes each line with one fwrite: recorded (its label, up to " =>"), so the
 * calls before it can be told apart from the next line's, then written by the real fwrite. */
size_t fwrite(const void *data, size_t size, size_t count, void *stream)
{
    typedef size_t routine_type(const void *, size_t, size_t, void *);
    REAL(routine_type, real_fwrite, "fwrite", 0);
    lines_through_fwrite = 1;
    const char *text = data;
    size_t length = size * count, label = 0;
    while (label < length && text[label] != '\n' &&
           !(label + 3 <= length && text[label] == ' ' && text[label + 1] == '=' && text[label + 2] == '>'))
        label++;
    struct record r = {{0}, 0, 0};
    put_word(&r, "line ");
    put_quoted_bytes(&r, text, label);
    finish(&r);
    return real_fwrite ? real_fwrite(data, size, count, stream) : 0;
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
