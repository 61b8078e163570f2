// How each kind of probed call is made and reported; every call site passes its literal format and arguments.
//
// A macro per kind, so that the call the compiler checks and the label the line carries are the
// same text: the label is the call as written (#__VA_ARGS__), its results follow " =>".
#ifndef LIBC_PROBE_EXTENDED_CALLS_H
#define LIBC_PROBE_EXTENDED_CALLS_H

#include <errno.h>

#include "extended_config.h"
#include "writer.h"

// The one-line report of a call this library build lacks: same label, same place in the run.
#define ABSENT_CALL(label, routine)      \
    do {                                 \
        if (CALL_BEGINS(label))          \
            absent_line(routine);        \
    } while (0)

// snprintf into the guarded buffer, the whole buffer's size or a given one.
#if LIBC_PROBE_HAVE_SNPRINTF
#define SNPRINTF_SIZED(size, label, ...)                                  \
    do {                                                                  \
        if (CALL_BEGINS(label)) {                                         \
            fill_output();                                                \
            errno = 0;                                                    \
            int returned = snprintf(probe_out.text, size, __VA_ARGS__);   \
            field_errno();                                                \
            field_return(returned);                                       \
            field_output();                                               \
            line_end();                                                   \
        }                                                                 \
    } while (0)
#else
// The parameter list matches the real macro's, so SNPRINTF and SNPRINTF_N below expand the same
// way in either build. Only label survives into the expansion: size and the call's arguments are
// dropped by the preprocessor, so they are neither compiled nor evaluated here.
#define SNPRINTF_SIZED(size, label, ...) ABSENT_CALL(label, "snprintf")
#endif
// The arguments are turned into text at this level because # takes them as written. One macro
// further down they would arrive already expanded, and a constant given by macro name would show
// its replacement in the label. SNPRINTF("%d", 5) is labelled snprintf(buf, sizeof buf, "%d", 5),
// while the call itself gets probe_out.text and its size. Line breaks and runs of spaces between
// tokens become one space in the label, so rewrapping a call site does not change it.
#define SNPRINTF(...) SNPRINTF_SIZED(sizeof probe_out.text, "snprintf(buf, sizeof buf, " #__VA_ARGS__ ")", __VA_ARGS__)
// The size is used twice, as text in the label and as the limit in the call. It must not exceed
// sizeof probe_out.text, since the destination is that buffer whatever size is given. A smaller
// one probes truncation: SNPRINTF_N(4, "%d", 12345) should store "123" and a NUL yet return 5, the
// length of the untruncated text. With size 0 nothing is stored and the return value is still the
// full length.
#define SNPRINTF_N(size, ...) SNPRINTF_SIZED(size, "snprintf(buf, " #size ", " #__VA_ARGS__ ")", __VA_ARGS__)

#if LIBC_PROBE_HAVE_SPRINTF
// No limit reaches sprintf, so each call site must choose arguments whose text and closing NUL fit
// in probe_out.text. The order of steps matters: errno is cleared after fill_output and directly
// before the call, because a successful library call does not reset it, and field_errno comes
// first afterwards, before other reporting can change errno. The arguments are evaluated once, and
// only if CALL_BEGINS says yes. They must not mention a variable called returned, as the local of
// that name would hide it. SPRINTF("%d", 42) gives returned = 2.
#define SPRINTF(...)                                                      \
    do {                                                                  \
        if (CALL_BEGINS("sprintf(buf, " #__VA_ARGS__ ")")) {              \
            fill_output();                                                \
            errno = 0;                                                    \
            int returned = sprintf(probe_out.text, __VA_ARGS__);          \
            field_errno();                                                \
            field_return(returned);                                       \
            field_output();                                               \
            line_end();                                                   \
        }                                                                 \
    } while (0)
#else
// The label has to be spelled exactly as in the branch above, or the same call would carry
// different labels in two builds. The adjacent string literals form a single macro argument:
// commas from the call are inside a literal by the time ABSENT_CALL is expanded, so they do not
// split it. Any side effect in the arguments does not happen in this build.
#define SPRINTF(...) ABSENT_CALL("sprintf(buf, " #__VA_ARGS__ ")", "sprintf")
#endif

// printf to standard output: its text is a line of its own ahead of the report, which gives
// the return value; every format starts "printf: " and ends in a newline.
#if LIBC_PROBE_HAVE_PRINTF
#define PRINTF(...)                                                       \
    do {                                                                  \
        if (CALL_BEGINS("printf(" #__VA_ARGS__ ")")) {                    \
            errno = 0;                                                    \
            int returned = printf(__VA_ARGS__);                           \
            fflush(stdout);                                               \
            field_errno();                                                \
            field_return(returned);                                       \
            line_end();                                                   \
        }                                                                 \
    } while (0)
#else
// The call prints nothing of its own here, so the text line that comes ahead of the report in a
// build with printf has no counterpart. The report line alone stands for the call, under the same
// label.
#define PRINTF(...) ABSENT_CALL("printf(" #__VA_ARGS__ ")", "printf")
#endif

// An integer conversion with an end pointer: result, errno and where it stopped.
#define STRTO_INTEGER(routine, text, base)                                \
    do {                                                                  \
        if (CALL_BEGINS(#routine "(" #text ", &end, " #base ")")) {       \
            const char *subject = text;                                   \
            char *end = nullptr;                                          \
            errno = 0;                                                    \
            auto returned = routine(subject, &end, base);                 \
            field_errno();                                                \
            field_ret();                                                  \
            line_value(returned);                                         \
            field_end_offset(subject, end);                               \
            line_end();                                                   \
        }                                                                 \
    } while (0)

// A floating conversion with an end pointer: the result's bits, errno and where it stopped.
#define STRTO_FLOATING(routine, text)                                     \
    do {                                                                  \
        if (CALL_BEGINS(#routine "(" #text ", &end)")) {                  \
            const char *subject = text;                                   \
            char *end = nullptr;                                          \
            errno = 0;                                                    \
            auto returned = routine(subject, &end);                       \
            field_errno();                                                \
            field_ret();                                                  \
            line_value(returned);                                         \
            field_end_offset(subject, end);                               \
            line_end();                                                   \
        }                                                                 \
    } while (0)

// A conversion without an end pointer (atoi and its kin).
#define ATO_INTEGER(routine, text)                                        \
    do {                                                                  \
        if (CALL_BEGINS(#routine "(" #text ")")) {                        \
            errno = 0;                                                    \
            auto returned = routine(text);                                \
            field_errno();                                                \
            field_ret();                                                  \
            line_value(returned);                                         \
            line_end();                                                   \
        }                                                                 \
    } while (0)

// sscanf storing into one, two or three guarded values, or into a guarded text.
#if LIBC_PROBE_HAVE_SSCANF
#define SSCANF1(T1, text, format)                                          \
    do {                                                                   \
        if (CALL_BEGINS("sscanf(" #text ", " #format ", &a)")) {           \
            static guarded<T1> a;                                          \
            fill_guard(&a, sizeof a);                                      \
            errno = 0;                                                     \
            int returned = sscanf(text, format, &a.value);                 \
            field_errno();                                                 \
            field_return(returned);                                        \
            field_stored("a", a);                                          \
            line_end();                                                    \
        }                                                                  \
    } while (0)
// The objects are static, one pair for each place the macro is used, and keep their contents
// between passes. Both are therefore refilled before every call, whole and not just .value, so
// that a value left by an earlier pass cannot pass for a new one. With "7 x" and "%d %d", returned
// is 1, a holds 7 and b still holds its fill. T1 and T2 must be the types the conversions expect,
// as sscanf cannot check the pointers it gets. They do not appear in the label, so two calls
// differing only in type are labelled alike.
#define SSCANF2(T1, T2, text, format)                                      \
    do {                                                                   \
        if (CALL_BEGINS("sscanf(" #text ", " #format ", &a, &b)")) {       \
            static guarded<T1> a;                                          \
            static guarded<T2> b;                                          \
            fill_guard(&a, sizeof a);                                      \
            fill_guard(&b, sizeof b);                                      \
            errno = 0;                                                     \
            int returned = sscanf(text, format, &a.value, &b.value);       \
            field_errno();                                                 \
            field_return(returned);                                        \
            field_stored("a", a);                                          \
            field_stored("b", b);                                          \
            line_end();                                                    \
        }                                                                  \
    } while (0)
// The types go in the order of the conversions that store. All three fields are reported whatever
// sscanf returns, so the line keeps its shape on a partial match or none: "1,2;3" read with
// "%d,%d,%d" returns 2 and leaves c as filled, and empty text returns EOF with nothing stored. The
// names a, b, c and returned belong to the macro's block, so text and format must not refer to
// variables so called at the call site.
#define SSCANF3(T1, T2, T3, text, format)                                  \
    do {                                                                   \
        if (CALL_BEGINS("sscanf(" #text ", " #format ", &a, &b, &c)")) {   \
            static guarded<T1> a;                                          \
            static guarded<T2> b;                                          \
            static guarded<T3> c;                                          \
            fill_guard(&a, sizeof a);                                      \
            fill_guard(&b, sizeof b);                                      \
            fill_guard(&c, sizeof c);                                      \
            errno = 0;                                                     \
            int returned = sscanf(text, format, &a.value, &b.value, &c.value); \
            field_errno();                                                 \
            field_return(returned);                                        \
            field_stored("a", a);                                          \
            field_stored("b", b);                                          \
            field_stored("c", c);                                          \
            line_end();                                                    \
        }                                                                  \
    } while (0)
// The text goes to a char array of 16; the line shows its bytes up to the last one written.
#define SSCANF_TEXT(text, format)                                          \
    do {                                                                   \
        if (CALL_BEGINS("sscanf(" #text ", " #format ", s)")) {            \
            static guarded<char[16]> s;                                    \
            fill_guard(&s, sizeof s);                                      \
            errno = 0;                                                     \
            int returned = sscanf(text, format, s.value);                  \
            field_errno();                                                 \
            field_return(returned);                                        \
            field_bytes("s", reinterpret_cast<const unsigned char *>(s.value), sizeof s.value); \
            field_guards(s);                                               \
            line_end();                                                    \
        }                                                                  \
    } while (0)
#else
// T1 is accepted and ignored, which lets call sites stay the same in both builds; no guarded
// object is created or filled.
#define SSCANF1(T1, text, format) ABSENT_CALL("sscanf(" #text ", " #format ", &a)", "sscanf")
// The label lists &a and &b although neither exists here, because it must match the one the real
// call carries.
#define SSCANF2(T1, T2, text, format) ABSENT_CALL("sscanf(" #text ", " #format ", &a, &b)", "sscanf")
// As the types are not in the label, the number of operands in it is what tells this call from an
// SSCANF1 or SSCANF2 with the same text and format.
#define SSCANF3(T1, T2, T3, text, format) ABSENT_CALL("sscanf(" #text ", " #format ", &a, &b, &c)", "sscanf")
// The operand is s without an ampersand, as in the real call, where the array itself decays to the
// pointer sscanf takes.
#define SSCANF_TEXT(text, format) ABSENT_CALL("sscanf(" #text ", " #format ", s)", "sscanf")
#endif

#endif
