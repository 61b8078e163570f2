// Formatted output of floating point: every conversion with flags, widths, precisions and the hard values.
#include <float.h>
#include <stdio.h>

#include "calls.h"
#include "groups.h"

// The calls run in a fixed order, and main's FIRST argument counts calls, so inserting or moving
// one renumbers those after it.
void printf_floating_group()
{
    SNPRINTF("%f", 0.0);
    SNPRINTF("%f", -0.0);
    SNPRINTF("%f", 0.1);
    SNPRINTF("%f", 1.0 / 3.0);
    // 0.5, 1.5 and 2.5 are exact ties: half-to-even rounding gives 0, 2, 2, while half-up gives 1,
    // 2, 3.
    SNPRINTF("%.0f", 0.5);
    SNPRINTF("%.0f", 1.5);
    SNPRINTF("%.0f", 2.5);
    // Both values are exact in binary, so these are true ties too: half-to-even gives 0.12 and
    // 0.38.
    SNPRINTF("%.2f", 0.125);
    SNPRINTF("%.2f", 0.375);
    SNPRINTF("%f", 1e300);
    SNPRINTF("%f", 1e-5);
    SNPRINTF("%f", DBL_MAX);
    SNPRINTF("%.17g", 0.1);
    SNPRINTF("%.20f", 0.1);
    SNPRINTF("%#.0f", 1.0);
    SNPRINTF("%+.3f", 2.0);
    SNPRINTF("% .3f", 2.0);
    SNPRINTF("%010.3f", -2.5);
    SNPRINTF("%-10.3f|", 2.5);
    SNPRINTF("%F", 1.5);
    SNPRINTF("%F", __builtin_inf());
    SNPRINTF("%F", __builtin_nan(""));
    SNPRINTF("%f", __builtin_inf());
    SNPRINTF("%f", -__builtin_inf());
    SNPRINTF("%f", __builtin_nan(""));
    SNPRINTF("%5.1f", -__builtin_inf());
    SNPRINTF("%e", 0.0);
    SNPRINTF("%e", 1.0);
    SNPRINTF("%e", 1e300);
    SNPRINTF("%e", 1e-5);
    SNPRINTF("%E", 123.456);
    SNPRINTF("%.0e", 2.5);
    SNPRINTF("%#.0e", 1.0);
    SNPRINTF("%e", DBL_MIN);
    SNPRINTF("%e", 0x1p-1074);
    SNPRINTF("%.3e", DBL_MAX);
    SNPRINTF("%e", __builtin_inf());
    SNPRINTF("%E", __builtin_nan(""));
    SNPRINTF("%g", 0.0);
    // With the default precision of 6, exponent 5 still prints as 100000, while exponent 6
    // switches to 1e+06.
    SNPRINTF("%g", 100000.0);
    SNPRINTF("%g", 1000000.0);
    SNPRINTF("%g", 1e-4);
    SNPRINTF("%g", 1e-5);
    SNPRINTF("%g", 1.0 / 3.0);
    SNPRINTF("%G", 1e-10);
    SNPRINTF("%#g", 1.0);
    SNPRINTF("%#g", 0.0001);
    SNPRINTF("%.0g", 0.5);
    SNPRINTF("%g", DBL_MAX);
    SNPRINTF("%g", 0x1p-1074);
    SNPRINTF("%g", -__builtin_inf());
    SNPRINTF("%a", 0.0);
    SNPRINTF("%a", 1.0);
    SNPRINTF("%a", 0.1);
    SNPRINTF("%A", -1.5);
    // Ties in hexadecimal: 1.03125 is 0x1.08p+0 and 1.09375 is 0x1.18p+0, so half-to-even gives
    // 0x1.0p+0 and 0x1.2p+0.
    SNPRINTF("%.1a", 1.03125);
    SNPRINTF("%.1a", 1.09375);
    SNPRINTF("%.0a", 1.5);
    SNPRINTF("%a", DBL_MAX);
    SNPRINTF("%a", DBL_MIN);
    SNPRINTF("%a", 0x1p-1074);
    SNPRINTF("%#a", 1.0);
    SNPRINTF("%a", __builtin_inf());
    SNPRINTF("%Lf", 1.5L);
    SNPRINTF("%Lf", 0.1L);
    SNPRINTF("%Le", 1e-5L);
    SNPRINTF("%Lg", 1e300L);
    SNPRINTF("%Lg", 0.1L);
    SNPRINTF("%La", 1.0L);
    // Twenty decimals outrun a 53-bit mantissa, so the digits depend on the LDBL_MANT_DIG that
    // target_facts reports.
    SNPRINTF("%.20Le", 1.0L / 3.0L);
}
