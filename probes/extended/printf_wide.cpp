// Wide characters in narrow output: %ls and %lc of ASCII and of characters outside it, in the C locale.
#include <stdio.h>

#include "calls.h"
#include "groups.h"

#if LIBC_PROBE_HAVE_WCHAR_H
#include <wchar.h>
#define WIDE_SNPRINTF(...) SNPRINTF(__VA_ARGS__)
#else
// Without <wchar.h> there is no wint_t to pass: every call is absent.
#define WIDE_SNPRINTF(...) ABSENT_CALL("snprintf(buf, sizeof buf, " #__VA_ARGS__ ")", "<wchar.h>")
#endif

void printf_wide_group()
{
    WIDE_SNPRINTF("%ls", L"abc");
    WIDE_SNPRINTF("%.2ls", L"abc");
    WIDE_SNPRINTF("%5ls|", L"ab");
    WIDE_SNPRINTF("%ls", L"");
    WIDE_SNPRINTF("%lc", static_cast<wint_t>(L'A'));
    WIDE_SNPRINTF("%3lc|", static_cast<wint_t>(L'A'));
    WIDE_SNPRINTF("%ls", L"caf\u00e9");
    WIDE_SNPRINTF("%lc", static_cast<wint_t>(0xe9));
    WIDE_SNPRINTF("%ls", L"\u20ac");
    WIDE_SNPRINTF("%lc", static_cast<wint_t>(0x20ac));
    WIDE_SNPRINTF("%lc", static_cast<wint_t>(0));
}
