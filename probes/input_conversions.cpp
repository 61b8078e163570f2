// How atoi and sscanf read text: literals, white space, signs, widths, radix prefixes, characters.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "probe_state.h"

// Feeds fixed literals to atoi and sscanf and prints the outcome, mostly as the source text, the
// count sscanf returned and the cell it stored into. The functions share the cells of one
// probe_state, and its cell i is seldom cleared between scans. A scan that assigns nothing
// therefore prints the value left by an earlier one, so the order of the blocks is part of the
// output. The last function ignores the counts and only compares how hexadecimal and decimal text
// read back.
void integer_parse_probe(probe_state &state)
{
    // atoi reads decimal only, so it stops at the x and yields 0 from the leading digit.
    state.i = atoi("0x123g01");
    printf("atoi=%d\n", state.i);
}

// %x stores through an unsigned int *; the cast keeps the signed cell i the target.
#define AS_UNSIGNED(cell) reinterpret_cast<unsigned *>(&(cell))

void scan_probes(probe_state &state)
{
    strcpy(state.s, "x=123xyz");
    state.n = sscanf(state.s, "x=%d", &state.i);
    printf("x=%%d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, " x=123xyz");
    // The literal x does not skip white space, so the leading blank stops the scan with n=0, and i
    // still shows 123 from the scan above.
    state.n = sscanf(state.s, "x=%d", &state.i);
    printf("x=%%d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, " x=123xyz");
    state.n = sscanf(state.s, " x=%d", &state.i);
    printf(" x=%%d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, " x = 123xyz");
    // White space in a format matches any run of it, but the = meets the blank after x here, so
    // n=0 and i keeps its 123.
    state.n = sscanf(state.s, " x=%d", &state.i);
    printf(" x=%%d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, "     -123xyz    ");
    // %x accepts a sign: -0x123 wraps to fffffedd in a 32-bit unsigned.
    state.n = sscanf(state.s, "%x", AS_UNSIGNED(state.i));
    printf("%%x s=%s n=%d i=%x\n", state.s, state.n, state.i);

    strcpy(state.s, "     +123xyz    ");
    state.n = sscanf(state.s, "%x", AS_UNSIGNED(state.i));
    printf("%%x s=%s n=%d i=%x\n", state.s, state.n, state.i);

    strcpy(state.s, "     123xyz    ");
    state.n = sscanf(state.s, "%d", &state.i);
    printf("%%d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, "     123xyz    ");
    state.n = sscanf(state.s, " %d", &state.i);
    printf(" %%d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    // So that a %0d which assigns nothing shows 0 rather than the previous value.
    state.i = 0;
    strcpy(state.s, "     123xyz    ");
#pragma GCC diagnostic push
    // A zero field width is outside what C allows; the probe asks the library anyway.
#pragma GCC diagnostic ignored "-Wformat"
    state.n = sscanf(state.s, "%0d", &state.i);
#pragma GCC diagnostic pop
    printf("%%0d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, "     123xyz    ");
    state.n = sscanf(state.s, "%2d", &state.i);
    printf("%%2d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, "     -123xyz   ");
    // Skipped blanks do not count towards the width but the sign does, so two characters give -1.
    state.n = sscanf(state.s, "%2d", &state.i);
    printf("%%2d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, "     +123xyz   ");
    state.n = sscanf(state.s, "%2d", &state.i);
    printf("%%2d s=%s n=%d i=%d\n", state.s, state.n, state.i);

    strcpy(state.s, "     123xyz    ");
    state.n = sscanf(state.s, "%2s", state.t);
    printf("%%2s s=%s n=%d t=%s\n", state.s, state.n, state.t);

    strcpy(state.s, "     0x123xyz  ");
    // The prefix uses up the width too: 0x1 is read and i becomes 1.
    state.n = sscanf(state.s, "%3x", AS_UNSIGNED(state.i));
    printf("%%3x s=%s n=%d i=%x\n", state.s, state.n, state.i);

    strcpy(state.s, "     0x123xyz  ");
    // Unlike %d and %s, %c skips no white space, so it stores the first blank.
    state.n = sscanf(state.s, "%c", &state.c);
    printf("%%c s=%s n=%d c=%c\n", state.s, state.n, state.c);

    strcpy(state.s, "z    0x123xyz  ");
    state.n = sscanf(state.s, "%c", &state.c);
    printf("%%c s=%s n=%d c=%c\n", state.s, state.n, state.c);
}

void radix_round_trip(probe_state &state)
{
    printf("----------bug fix for Version 22-------------\n");

    // The text 80 read as hexadecimal is 128, which prints as 80 under %x and as 128 under %d.
    sscanf("80", "%x", AS_UNSIGNED(state.i));
    printf("scanf %%x 80, print %%x = %x\n", state.i);
    sscanf("80", "%x", AS_UNSIGNED(state.i));
    printf("scanf %%x 80, print %%d = %d\n", state.i);
    sscanf("128", "%d", &state.i);
    printf("scanf %%d 128, print %%x = %x\n", state.i);
    sscanf("128", "%d", &state.i);
    printf("scanf %%d 128, print %%d = %d\n", state.i);
    printf("print %%x 128 = %x\n", 128);
    printf("print %%d 128 = %d\n", 128);
}
