// Formatted input in depth: partial items, %i's bases, scan sets, %c widths, suppression and %n,
// stores under every length modifier, floating forms, %% and EOF against a matching failure.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "calls.h"
#include "groups.h"

// Each probe gives the destination types, then the input, then the format. The types must agree
// with the conversions, because sscanf stores through pointers it cannot check.
void sscanf_group()
{
    // A bare prefix has no hexadecimal digit, so by the C standard this is a matching failure
    // rather than a 0.
    SSCANF1(unsigned, "0x", "%x");
    SSCANF1(int, "0x", "%i");
    SSCANF1(double, "1e", "%lf");
    SSCANF1(double, "100ergs", "%lf");
    SSCANF1(int, "+", "%d");
    SSCANF1(int, "0x1f", "%i");
    SSCANF1(int, "010", "%i");
    SSCANF1(int, "08", "%i");
    SSCANF1(int, "-0x10", "%i");
    SSCANF1(unsigned, "0X1fz", "%x");
    SSCANF1(unsigned, "17", "%o");
    SSCANF1(unsigned, "-1", "%u");

    SSCANF_TEXT("abc1", "%[a-z]");
    SSCANF_TEXT("ab,cd", "%[^,]");
    // A bracket placed first belongs to the set, so the set is ] and a, and the match is "]a]".
    SSCANF_TEXT("]a]b", "%[]a]");
    SSCANF_TEXT("a-b", "%[a-]");
    SSCANF_TEXT("1abc", "%[a-z]");
    SSCANF_TEXT("abcdef", "%2[a-z]");
    SSCANF_TEXT("abc", "%5c");
    SSCANF_TEXT("abcdef", "%5c");
    SSCANF_TEXT(" x", "%c");
    SSCANF_TEXT("  hello world", "%s");
    SSCANF_TEXT("hello", "%3s");

    SSCANF1(int, "12 34", "%*d%d");
    // %n stores the characters consumed but adds nothing to the return value: 2 here, and 3 below,
    // where the space in the format also eats the blank.
    SSCANF2(int, int, "12 34", "%d%n");
    SSCANF2(int, int, "12 34", "%d %n");
    SSCANF1(int, "abc", "abc%n");

    SSCANF1(signed char, "-5", "%hhd");
    SSCANF1(unsigned char, "255", "%hhu");
    SSCANF1(short, "-1234", "%hd");
    SSCANF1(unsigned short, "65535", "%hu");
    SSCANF1(long, "-123456", "%ld");
    SSCANF1(long long, "-9000000000", "%lld");
    SSCANF1(intmax_t, "-9000000000", "%jd");
    SSCANF1(size_t, "4000000000", "%zu");
    SSCANF1(ptrdiff_t, "-5", "%td");
    SSCANF3(signed char, short, long long, "1 2 3", "%hhd %hd %lld");

    SSCANF1(double, "0x1.8p1", "%lf");
    SSCANF1(double, "inf", "%le");
    SSCANF1(double, "-infinity", "%la");
    SSCANF1(double, "nan", "%lf");
    SSCANF1(double, "1.5e3x", "%lg");
    SSCANF1(float, "0.1", "%f");
    SSCANF1(long double, "0.1", "%Lf");

    SSCANF1(int, "%5", "%%%d");
    SSCANF1(int, "5%", "%d%%");
    SSCANF1(int, "%", "%%%n");
    // Input that ends before the first conversion gives EOF; a wrong character, as in "x" against
    // %d, gives 0.
    SSCANF1(int, "", "%d");
    SSCANF1(int, "   ", "%d");
    SSCANF1(int, "x", "%d");
    SSCANF1(int, "x", "x%d");
}
