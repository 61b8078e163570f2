/* Test shim for LD_PRELOAD: fflush() of a stream on a file (not standard output or error) waits for a signal,
   so that a test can signal the process while its output is written but not yet put in place. */
#define _GNU_SOURCE
#include <stdio.h>
#include <unistd.h>

int fflush(FILE *stream)
{
    if (stream && fileno(stream) > 2)
        for (;;)
            pause();
    /* The same flush without the lock, and without coming back here. */
    return fflush_unlocked(stream);
}
