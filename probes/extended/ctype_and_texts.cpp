// Classification over all 256 codes and EOF, one line per routine as ranges; strerror's texts;
// the setlocale queries, the probe's only touch of locales.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "calls.h"
#include "groups.h"

#if LIBC_PROBE_HAVE_LOCALE_H
#include <locale.h>
#endif

namespace {

// Appends " FIRST-LAST:DELTA" for a run of codes whose value is the same delta from the code
// (":DELTA" left out for delta 0, a predicate's "true").
void write_range(int first, int last, int delta)
{
    line_text(" ");
    line_hex(static_cast<unsigned>(first));
    if (last != first) {
        line_text("-");
        line_hex(static_cast<unsigned>(last));
    }
    if (delta != 0) {
        line_text(":");
        if (delta > 0)
            line_text("+");
        line_dec(delta);
    }
}

void write_eof_truth(bool truth)
{
    if (truth)
        line_text(" EOF=true");
    else
        line_text(" EOF=false");
}

// A predicate's sweep so far: the last answer (as the library gave it), whether a run of true
// codes is open, and where it started. Kept in memory, where the loop compares with it directly.
struct class_run {
    int last;
    int first;
    bool inside;
};

// The answer at code (base + step) differs from the one before it (as a number, not as a truth):
// where its truth changes too, a run starts or the open one ends. Out of the loop, which only
// compares: the code is given as its two parts so that the loop keeps nothing but base from one
// call to the next.
void class_answer_changed(class_run &run, int base, int step, int answer)
{
    const int code = base + step;
    run.last = answer;
    bool member = answer != 0;
    if (member == run.inside)
        return;
    if (member)
        run.first = code;
    else
        write_range(run.first, code - 1, 0);
    run.inside = member;
}

// A case mapping's sweep so far: where the open run started and its offset (0: none open).
struct case_run {
    int first;
    int delta;
};

// The answer at code (base + step) moves it by another offset than the open run's: that run ends
// (if one is open) and the next starts here, with the new offset.
void case_answer_changed(case_run &run, int base, int step, int answer)
{
    const int code = base + step;
    if (run.delta != 0)
        write_range(run.first, code - 1, run.delta);
    run.first = code;
    run.delta = answer - code;
}

}  // namespace

// One code of a predicate's sweep: the loop compares each answer with the one before it, since a
// library answers a class with the same number (a table's bit, or 1) for every code in it; any
// other change of number goes to class_answer_changed, which tests its truth.
#define CLASS_STEP(predicate, base, step)                        \
    do {                                                         \
        int answer = (predicate)((base) + (step));               \
        if (answer != run.last)                                  \
            class_answer_changed(run, base, step, answer);       \
    } while (0)

// A predicate: the codes it calls true, as runs, and its answer for EOF. Called through its name
// in parentheses, so a header's macro of the same name is not used. One pass, 16 codes a turn
// of the loop: the loop only looks at where the answer changes, and a run is written when it ends.
#define CLASS_SWEEP(predicate)                                   \
    do {                                                         \
        if (CALL_BEGINS(#predicate "(c) for c = EOF, 0..255")) { \
            class_run run = {0, 0, false};                       \
            for (int c = 0; c < 256; c += 16) {                  \
                CLASS_STEP(predicate, c, 0);                     \
                CLASS_STEP(predicate, c, 1);                     \
                CLASS_STEP(predicate, c, 2);                     \
                CLASS_STEP(predicate, c, 3);                     \
                CLASS_STEP(predicate, c, 4);                     \
                CLASS_STEP(predicate, c, 5);                     \
                CLASS_STEP(predicate, c, 6);                     \
                CLASS_STEP(predicate, c, 7);                     \
                CLASS_STEP(predicate, c, 8);                     \
                CLASS_STEP(predicate, c, 9);                     \
                CLASS_STEP(predicate, c, 10);                    \
                CLASS_STEP(predicate, c, 11);                    \
                CLASS_STEP(predicate, c, 12);                    \
                CLASS_STEP(predicate, c, 13);                    \
                CLASS_STEP(predicate, c, 14);                    \
                CLASS_STEP(predicate, c, 15);                    \
            }                                                    \
            if (run.inside)                                      \
                write_range(run.first, 255, 0);                  \
            write_eof_truth((predicate)(EOF) != 0);              \
            line_end();                                          \
        }                                                        \
    } while (0)

// One code of a case mapping's sweep: the loop compares each answer, less its step from base,
// with moved (base plus the open run's offset), and only where they differ does
// case_answer_changed end the run open and start another.
#define CASE_STEP(mapping, base, step)                            \
    do {                                                          \
        int answer = (mapping)((base) + (step));                  \
        if (answer - (step) != moved) {                           \
            case_answer_changed(run, base, step, answer);         \
            moved = (base) + run.delta;                           \
        }                                                         \
    } while (0)

// A case mapping: the codes it changes, each run of codes moved by the same offset with that
// offset (delta 0: no run open), and its answer for EOF. 16 codes a turn of the loop.
#define CASE_SWEEP(mapping)                                       \
    do {                                                          \
        if (CALL_BEGINS(#mapping "(c) for c = EOF, 0..255")) {    \
            case_run run = {0, 0};                                \
            for (int c = 0; c < 256; c += 16) {                   \
                int moved = c + run.delta;                        \
                CASE_STEP(mapping, c, 0);                         \
                CASE_STEP(mapping, c, 1);                         \
                CASE_STEP(mapping, c, 2);                         \
                CASE_STEP(mapping, c, 3);                         \
                CASE_STEP(mapping, c, 4);                         \
                CASE_STEP(mapping, c, 5);                         \
                CASE_STEP(mapping, c, 6);                         \
                CASE_STEP(mapping, c, 7);                         \
                CASE_STEP(mapping, c, 8);                         \
                CASE_STEP(mapping, c, 9);                         \
                CASE_STEP(mapping, c, 10);                        \
                CASE_STEP(mapping, c, 11);                        \
                CASE_STEP(mapping, c, 12);                        \
                CASE_STEP(mapping, c, 13);                        \
                CASE_STEP(mapping, c, 14);                        \
                CASE_STEP(mapping, c, 15);                        \
            }                                                     \
            if (run.delta != 0)                                   \
                write_range(run.first, 255, run.delta);           \
            line_text(" EOF=");                                   \
            line_dec((mapping)(EOF));                             \
            line_end();                                           \
        }                                                         \
    } while (0)

void classification_group()
{
#if LIBC_PROBE_HAVE_ISALPHA
    CLASS_SWEEP(isalpha);
#else
    ABSENT_CALL("isalpha(c) for c = EOF, 0..255", "isalpha");
#endif
#if LIBC_PROBE_HAVE_ISALNUM
    CLASS_SWEEP(isalnum);
#else
    ABSENT_CALL("isalnum(c) for c = EOF, 0..255", "isalnum");
#endif
#if LIBC_PROBE_HAVE_ISBLANK
    CLASS_SWEEP(isblank);
#else
    ABSENT_CALL("isblank(c) for c = EOF, 0..255", "isblank");
#endif
#if LIBC_PROBE_HAVE_ISCNTRL
    CLASS_SWEEP(iscntrl);
#else
    ABSENT_CALL("iscntrl(c) for c = EOF, 0..255", "iscntrl");
#endif
#if LIBC_PROBE_HAVE_ISDIGIT
    CLASS_SWEEP(isdigit);
#else
    ABSENT_CALL("isdigit(c) for c = EOF, 0..255", "isdigit");
#endif
#if LIBC_PROBE_HAVE_ISGRAPH
    CLASS_SWEEP(isgraph);
#else
    ABSENT_CALL("isgraph(c) for c = EOF, 0..255", "isgraph");
#endif
#if LIBC_PROBE_HAVE_ISLOWER
    CLASS_SWEEP(islower);
#else
    ABSENT_CALL("islower(c) for c = EOF, 0..255", "islower");
#endif
#if LIBC_PROBE_HAVE_ISPRINT
    CLASS_SWEEP(isprint);
#else
    ABSENT_CALL("isprint(c) for c = EOF, 0..255", "isprint");
#endif
#if LIBC_PROBE_HAVE_ISPUNCT
    CLASS_SWEEP(ispunct);
#else
    ABSENT_CALL("ispunct(c) for c = EOF, 0..255", "ispunct");
#endif
#if LIBC_PROBE_HAVE_ISSPACE
    CLASS_SWEEP(isspace);
#else
    ABSENT_CALL("isspace(c) for c = EOF, 0..255", "isspace");
#endif
#if LIBC_PROBE_HAVE_ISUPPER
    CLASS_SWEEP(isupper);
#else
    ABSENT_CALL("isupper(c) for c = EOF, 0..255", "isupper");
#endif
#if LIBC_PROBE_HAVE_ISXDIGIT
    CLASS_SWEEP(isxdigit);
#else
    ABSENT_CALL("isxdigit(c) for c = EOF, 0..255", "isxdigit");
#endif
#if LIBC_PROBE_HAVE_TOUPPER
    CASE_SWEEP(toupper);
#else
    ABSENT_CALL("toupper(c) for c = EOF, 0..255", "toupper");
#endif
#if LIBC_PROBE_HAVE_TOLOWER
    CASE_SWEEP(tolower);
#else
    ABSENT_CALL("tolower(c) for c = EOF, 0..255", "tolower");
#endif
}

#if LIBC_PROBE_HAVE_STRERROR || LIBC_PROBE_HAVE_SETLOCALE
// A returned text, bracketed and escaped, or null (only those two calls return one).
static void field_returned_text(const char *text)
{
    line_text(" ret=");
    if (text == nullptr) {
        line_text("null");
        return;
    }
    size_t length = 0;
    while (text[length] != '\0')
        length++;
    line_text("[");
    line_escaped(text, length);
    line_text("]");
}
#endif

#if LIBC_PROBE_HAVE_STRERROR
#define STRERROR(number)                          \
    do {                                          \
        if (CALL_BEGINS("strerror(" #number ")")) { \
            errno = 0;                            \
            const char *text = strerror(number);  \
            field_errno();                        \
            field_returned_text(text);            \
            line_end();                           \
        }                                         \
    } while (0)

#else
#define STRERROR(number) ABSENT_CALL("strerror(" #number ")", "strerror")
#endif

void strerror_group()
{
    STRERROR(0);
    STRERROR(EDOM);
    STRERROR(ERANGE);
    STRERROR(EILSEQ);
    STRERROR(12345);
}

#if LIBC_PROBE_HAVE_SETLOCALE
#define SETLOCALE(category, name)                              \
    do {                                                       \
        if (CALL_BEGINS("setlocale(" #category ", " #name ")")) { \
            errno = 0;                                         \
            const char *text = setlocale(category, name);      \
            field_errno();                                     \
            field_returned_text(text);                         \
            line_end();                                        \
        }                                                      \
    } while (0)
#else
#define SETLOCALE(category, name) ABSENT_CALL("setlocale(" #category ", " #name ")", "setlocale")
#endif

void locale_query_group()
{
    SETLOCALE(LC_ALL, nullptr);
    SETLOCALE(LC_ALL, "C");
    SETLOCALE(LC_ALL, "POSIX");
}
