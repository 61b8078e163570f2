// What isdigit, iscntrl and isprint answer for every 8-bit code, unreduced.
#include <ctype.h>
#include <stdio.h>

#include "probe_state.h"

void classification_sweep(probe_state &state)
{
    for (state.i = 0; state.i <= 255; state.i++)
        printf("i=%2x isdigit=%d iscntrl=%d isprint=%d\n", state.i,
               isdigit(state.i), iscntrl(state.i), isprint(state.i));
}
