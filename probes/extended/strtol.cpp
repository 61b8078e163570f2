// Integer parsing: the strtol family over bases, signs, overflow and partial subjects; atoi and its kin.
#include <inttypes.h>
#include <stdlib.h>

#include "calls.h"
#include "groups.h"

#if LIBC_PROBE_HAVE_STRTOL
#define STRTOL(text, base) STRTO_INTEGER(strtol, text, base)
#else
// Both arguments are turned into text, so the label shows the base as it was written in the call.
#define STRTOL(text, base) ABSENT_CALL("strtol(" #text ", &end, " #base ")", "strtol")
#endif
#if LIBC_PROBE_HAVE_STRTOUL
#define STRTOUL(text, base) STRTO_INTEGER(strtoul, text, base)
#else
#define STRTOUL(text, base) ABSENT_CALL("strtoul(" #text ", &end, " #base ")", "strtoul")
#endif
#if LIBC_PROBE_HAVE_STRTOLL
#define STRTOLL(text, base) STRTO_INTEGER(strtoll, text, base)
#else
#define STRTOLL(text, base) ABSENT_CALL("strtoll(" #text ", &end, " #base ")", "strtoll")
#endif
#if LIBC_PROBE_HAVE_STRTOULL
#define STRTOULL(text, base) STRTO_INTEGER(strtoull, text, base)
#else
#define STRTOULL(text, base) ABSENT_CALL("strtoull(" #text ", &end, " #base ")", "strtoull")
#endif
#if LIBC_PROBE_HAVE_STRTOIMAX
#define STRTOIMAX(text, base) STRTO_INTEGER(strtoimax, text, base)
#else
#define STRTOIMAX(text, base) ABSENT_CALL("strtoimax(" #text ", &end, " #base ")", "strtoimax")
#endif
#if LIBC_PROBE_HAVE_STRTOUMAX
#define STRTOUMAX(text, base) STRTO_INTEGER(strtoumax, text, base)
#else
#define STRTOUMAX(text, base) ABSENT_CALL("strtoumax(" #text ", &end, " #base ")", "strtoumax")
#endif
#if LIBC_PROBE_HAVE_ATOI
#define ATOI(text) ATO_INTEGER(atoi, text)
#else
#define ATOI(text) ABSENT_CALL("atoi(" #text ")", "atoi")
#endif
#if LIBC_PROBE_HAVE_ATOL
#define ATOL(text) ATO_INTEGER(atol, text)
#else
#define ATOL(text) ABSENT_CALL("atol(" #text ")", "atol")
#endif
#if LIBC_PROBE_HAVE_ATOLL
#define ATOLL(text) ATO_INTEGER(atoll, text)
#else
#define ATOLL(text) ABSENT_CALL("atoll(" #text ")", "atoll")
#endif

// The same kinds of subject go through each routine, with limits chosen for its result type.
// Results for long and unsigned long depend on whether the target gives them 32 or 64 bits.
void strtol_group()
{
    STRTOL("0x1f", 0);
    STRTOL("017", 0);
    STRTOL("17", 0);
    STRTOL("101", 2);
    // Before C23 the subject is just "0" and end stops at the b; C23 accepts the prefix and gives
    // 5.
    STRTOL("0b101", 2);
    STRTOL("777", 8);
    STRTOL("089", 8);
    STRTOL("-123", 10);
    STRTOL("  -12abc", 10);
    STRTOL("ff", 16);
    STRTOL("0xff", 16);
    // Letters count in either case: 35 * 36 + 35 = 1295.
    STRTOL("zZ", 36);
    // Valid bases are 0 and 2 to 36, so 1 and 37 test both sides of that range.
    STRTOL("10", 1);
    STRTOL("10", 37);
    // One above the largest 32-bit long: clamped with ERANGE there, but an ordinary value where
    // long has 64 bits.
    STRTOL("2147483648", 10);
    STRTOL("99999999999999999999", 10);
    STRTOL("-99999999999999999999", 10);
    STRTOL("-0", 10);
    STRTOL("0x", 0);
    STRTOL("0x", 16);
    STRTOL("0xg", 16);
    // With no digits nothing is converted, so end returns to the very start, not past the blanks
    // or the sign.
    STRTOL("  +", 10);
    STRTOL("", 10);

    // The minus sign negates in the unsigned type, giving ULONG_MAX without ERANGE; the too-large
    // negative subject below gives ULONG_MAX with ERANGE.
    STRTOUL("-1", 10);
    STRTOUL("-0", 10);
    STRTOUL("4294967296", 10);
    STRTOUL("99999999999999999999", 10);
    STRTOUL("-99999999999999999999", 10);
    STRTOUL("0x", 16);
    STRTOUL("  +7", 0);

    STRTOLL("9223372036854775807", 10);
    STRTOLL("9223372036854775808", 10);
    // The minimum's magnitude is one more than the maximum's, so a parser must accept this subject
    // yet report ERANGE for the next.
    STRTOLL("-9223372036854775808", 10);
    STRTOLL("-9223372036854775809", 10);
    STRTOLL("0x7fffffffffffffff", 0);
    STRTOLL("0xg", 0);

    STRTOULL("18446744073709551615", 10);
    STRTOULL("18446744073709551616", 10);
    STRTOULL("-1", 10);
    STRTOULL("0xffffffffffffffff", 0);
    STRTOULL("1", 37);

    STRTOIMAX("-9223372036854775809", 10);
    STRTOIMAX("077", 0);
    STRTOIMAX("10", 1);
    STRTOUMAX("18446744073709551616", 10);
    STRTOUMAX("-1", 10);
    STRTOUMAX("z", 36);

    ATOI("42");
    ATOI("  -42x");
    // Undefined: the value does not fit an int; shown, not judged by its result.
    ATOI("99999999999999999999");
    ATOL("-2147483649");
    ATOLL("9223372036854775808");
}
