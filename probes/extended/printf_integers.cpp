// Formatted output of integers under every length modifier at each type's extremes, with flags and '*'.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "compiler_limits.h"
#include "calls.h"
#include "groups.h"

void printf_integer_group()
{
    // %hh and %h convert the int their argument is promoted to, so the limits' int values are what
    // they take; clang asks for a char or short there, GCC does not.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat"
#endif
    SNPRINTF("%hhd %hhd", SCHAR_MIN, SCHAR_MAX);
    SNPRINTF("%hhi", 300);
    SNPRINTF("%hhu %hho %hhx %hhX", UCHAR_MAX, UCHAR_MAX, UCHAR_MAX, UCHAR_MAX);
    SNPRINTF("%hd %hd", SHRT_MIN, SHRT_MAX);
    SNPRINTF("%hi", 70000);
    SNPRINTF("%hu %ho %hx %hX", USHRT_MAX, USHRT_MAX, USHRT_MAX, USHRT_MAX);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    SNPRINTF("%d %i", INT_MIN, INT_MAX);
    SNPRINTF("%u %o %x %X", UINT_MAX, UINT_MAX, UINT_MAX, UINT_MAX);
    SNPRINTF("%ld %li", LONG_MIN, LONG_MAX);
    SNPRINTF("%lu %lo %lx %lX", ULONG_MAX, ULONG_MAX, ULONG_MAX, ULONG_MAX);
    SNPRINTF("%lld %lli", LLONG_MIN, LLONG_MAX);
    SNPRINTF("%llu %llo %llx %llX", ULLONG_MAX, ULLONG_MAX, ULLONG_MAX, ULLONG_MAX);
    SNPRINTF("%jd %ji", INTMAX_MIN, INTMAX_MAX);
    SNPRINTF("%ju %jo %jx %jX", UINTMAX_MAX, UINTMAX_MAX, UINTMAX_MAX, UINTMAX_MAX);
    SNPRINTF("%zu %zo %zx %zX", SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX);
    SNPRINTF("%zu", sizeof(int));
    SNPRINTF("%td %ti", PTRDIFF_MIN, PTRDIFF_MAX);
    SNPRINTF("%tx", static_cast<ptrdiff_t>(-1));
    SNPRINTF("%.0d|%.0x|%.0o", 0, 0u, 0u);
    SNPRINTF("%#o|%#x|%#X", 0u, 0u, 0u);
    SNPRINTF("%#o|%#x|%#X", 8u, 255u, 255u);
    SNPRINTF("%#.0o", 0u);
    SNPRINTF("%+.3d|% .3d|%+d|% d", 7, 7, 0, 0);
    // '0' with a precision is ignored, and '+' means nothing for %u; GCC warns of both,
    // and what the library does with them is the question.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    SNPRINTF("%08.3d|%-8.3d|", 42, -42);
    SNPRINTF("%+u", 5u);
#pragma GCC diagnostic pop
    SNPRINTF("%-+8d|%- 8d|", 42, 42);
    SNPRINTF("%*d|", 6, 42);
    SNPRINTF("%*d|", -6, 42);
    SNPRINTF("%.*d", 4, 42);
    SNPRINTF("%.*d", -4, 42);
    SNPRINTF("%*.*x|", 8, 4, 255u);
    SNPRINTF("%c|%c", 0, 255);
    SNPRINTF("%p", static_cast<void *>(nullptr));
    // The address itself changes from run to run; the line shows the form around it.
    if (CALL_BEGINS("snprintf(buf, sizeof buf, \"%p\", static_cast<void *>(&probe_out))")) {
#if LIBC_PROBE_HAVE_SNPRINTF
        fill_output();
        errno = 0;
        int returned = snprintf(probe_out.text, sizeof probe_out.text, "%p", static_cast<void *>(&probe_out));
        field_errno();
        field_return(returned);
        field_output_address(probe_out, &probe_out);
        line_end();
#else
        absent_line("snprintf");
#endif
    }
    // A width on %% is allowed by C and warned of by GCC; the call is the probe's input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    SNPRINTF("%5%|");
#pragma GCC diagnostic pop
    SNPRINTF("%s|%5s|%-5s|%.2s", "", "ab", "ab", "abc");
}
