// Floating parsing: strtod, strtof and strtold on decimal and hexadecimal forms, infinities, NaNs,
// partial subjects, overflow, underflow and halfway cases.
#include <stdlib.h>

#include "calls.h"
#include "groups.h"

#if LIBC_PROBE_HAVE_STRTOD
#define STRTOD(text) STRTO_FLOATING(strtod, text)
#else
// This branch uses the routine's name only inside strings, so it needs no declaration of strtod.
#define STRTOD(text) ABSENT_CALL("strtod(" #text ", &end)", "strtod")
#endif
#if LIBC_PROBE_HAVE_STRTOF
#define STRTOF(text) STRTO_FLOATING(strtof, text)
#else
#define STRTOF(text) ABSENT_CALL("strtof(" #text ", &end)", "strtof")
#endif
#if LIBC_PROBE_HAVE_STRTOLD
#define STRTOLD(text) STRTO_FLOATING(strtold, text)
#else
#define STRTOLD(text) ABSENT_CALL("strtold(" #text ", &end)", "strtold")
#endif

// The subjects run from ordinary values to edges of each type's range, since rounding and overflow
// points differ between double, float and long double.
void strtod_group()
{
    STRTOD("1.5");
    STRTOD("  -0");
    STRTOD("0.1");
    STRTOD("1e23");
    STRTOD("0x1.8p1");
    STRTOD("0X1P-1074");
    STRTOD("4.9406564584124654e-324");
    STRTOD("2.2250738585072011e-308");
    STRTOD("inf");
    STRTOD("-INF");
    STRTOD("infinity");
    // Only "inf" is a valid subject here, so end lies 3 characters in.
    STRTOD("infinit");
    STRTOD("nan");
    STRTOD("nan(123)");
    STRTOD("nan(12");
    STRTOD("1e");
    STRTOD("1e+");
    STRTOD(".");
    STRTOD("0x");
    STRTOD("0x.p1");
    STRTOD("100ergs");
    STRTOD("1e999");
    STRTOD("-1e999");
    STRTOD("1e-400");
    // Exactly half the smallest subnormal: round-to-even gives 0.
    STRTOD("0x1p-1075");
    // 2^53 + 1 lies halfway between two doubles; round-to-even gives 9007199254740992.
    STRTOD("9007199254740993");
    STRTOD("0x1.00000000000008p0");
    STRTOD("");

    STRTOF("1.5");
    STRTOF("0.1");
    STRTOF("1e39");
    STRTOF("1e-46");
    STRTOF("0x1p-149");
    STRTOF("1.40129846e-45");
    // The same tie for float: 2^24 + 1 becomes 16777216.
    STRTOF("16777217");
    STRTOF("nan(1)");
    STRTOF("infinity");

    STRTOLD("0.1");
    STRTOLD("1e5000");
    STRTOLD("0x1p-16445");
    STRTOLD("-inf");
    STRTOLD("nan");
    STRTOLD("1e");
    STRTOLD("0x1.8p1");
}
