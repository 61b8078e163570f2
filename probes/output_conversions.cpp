// How printf pads, truncates and signs strings and integers under flags, widths and precisions.
#include <stdio.h>

#include "probe_state.h"

// Several formats below combine flags that C leaves undefined or that printf
// ignores ('0' with %s, '#' with %d, a flagged %%); they are the probe's inputs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"

void string_conversion_probes(probe_state &state)
{
    // A precision of 0 lets no character through, so nothing appears between the colons.
    printf("0.0s   :%0.0s:\n", state.s);
    // The width is a minimum: the twelve characters of "hello, world", which main starts s with,
    // print whole.
    printf("10s    :%10s:\n", state.s);
    printf("10.0s  :%10.0s:\n", state.s);
    // The precision is a maximum, cutting that text to "hello, wor".
    printf(".10s   :%.10s:\n", state.s);
    printf("0.10s  :%0.10s:\n", state.s);
    printf("-10s   :%-10s:\n", state.s);
    printf("-10.0s :%-10.0s:\n", state.s);
    printf(".15s   :%.15s:\n", state.s);
    printf("0.15s  :%0.15s:\n", state.s);
    printf("-15s   :%-15s:\n", state.s);
    printf("-15.0s :%-15.0s:\n", state.s);
    // The cut comes first and the padding after it: five blanks, then the ten characters kept.
    printf("15.10s :%15.10s:\n", state.s);
    printf("-15.10s:%-15.10s:\n", state.s);
    printf("-5.10s:%-5.10s:\n", state.s);
}

void integer_conversion_probes(probe_state &state)
{
    // Set here so that the lines below do not depend on what integer_parse_probe left in i. Four
    // digits overflow the widths 2 and 3 and leave room to pad in 6 and 10.
    state.i = 1945;

    printf("d    =:%d:\n", state.i);
    printf("d    =:%d:\n", -state.i);
    printf("2d   =:%2d:\n", state.i);
    printf("2d   =:%2d:\n", -state.i);
    printf("02d  =:%02d:\n", state.i);
    printf("02d  =:%02d:\n", -state.i);
    printf("05d  =:%05d:\n", state.i);
    // The sign counts towards the width, so -1945 already fills it and no zero is added.
    printf("05d  =:%05d:\n", -state.i);
    printf("06d  =:%06d:\n", state.i);
    printf("06d  =:%06d:\n", -state.i);
    printf("2.3d =:%2.3d:\n", state.i);
    printf("2.3d =:%2.3d:\n", -state.i);
    printf(".3d  =:%.3d:\n", state.i);
    printf(".3d  =:%.3d:\n", -state.i);
    printf(".7d  =:%.7d:\n", state.i);
    // A precision counts digits only, so the sign comes on top: -0001945 is eight characters.
    printf(".7d  =:%.7d:\n", -state.i);
    printf("0.7d =:%0.7d:\n", state.i);
    printf("0.7d =:%0.7d:\n", -state.i);
    printf(" .10d=:% .10d:\n", state.i);
    printf(" .10d=:% .10d:\n", -state.i);

    printf("#3d  =:%#3d:\n", state.i);
    printf(" 3d  =:% 3d:\n", state.i);
    // With both flags given, + wins over the blank, giving +1945.
    printf(" +3d =:% +3d:\n", state.i);
    printf("+ 3d =:%+ 3d:\n", state.i);
    printf("+3d  =:%+3d:\n", state.i);

    printf("3d   =:%3d:\n", state.i);
    printf("3d   =:%3d:\n", -state.i);
    printf("03d  =:%03d:\n", state.i);
    printf("03d  =:%03d:\n", -state.i);
    printf("10d  =:%10d:\n", state.i);
    printf("10d  =:%10d:\n", -state.i);
    printf("010d =:%010d:\n", state.i);
    printf("010d =:%010d:\n", -state.i);
    printf(" 010d=:% 010d:\n", state.i);
    printf(" 010d=:% 010d:\n", -state.i);
    printf("+010d=:%+010d:\n", state.i);
    printf("+010d=:%+010d:\n", -state.i);
    printf("#10d =:%#10d:\n", state.i);
    printf("#10d =:%#10d:\n", -state.i);
    printf("-10d =:%-10d:\n", state.i);
    printf("-10d =:%-10d:\n", -state.i);
    // The - flag overrides 0, so the padding is blanks on the right.
    printf("-010d =:%-010d:\n", state.i);
    printf("-010d =:%-010d:\n", -state.i);
    printf("-+10d=:%-+10d:\n", state.i);
    printf("-+10d=:%-+10d:\n", -state.i);
    printf("+10d =:%+10d:\n", state.i);
    printf("+10d =:%+10d:\n", -state.i);

    printf("x    =:%x:\n", state.i);
    // %x reads the int's bits as unsigned: 1945 is 799, and -1945 is fffff867 with 32 bits.
    printf("x    =:%x:\n", -state.i);
    // The + and blank flags act on signed conversions only, so no sign appears here.
    printf("+x    =:%+x:\n", state.i);
    printf("+x    =:%+x:\n", -state.i);
    printf(" x    =:% x:\n", state.i);
    printf(" x    =:% x:\n", -state.i);
    printf("#x    =:%#x:\n", state.i);
    printf("#x    =:%#x:\n", -state.i);

    // %% takes no argument; the one passed here is what the probe has always passed.
    printf("+10%% =:%+10%:\n", -state.i);
}

#pragma GCC diagnostic pop
