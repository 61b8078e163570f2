// Writes two bytes, then never ends: the runner's time limit must stop it.
#include <stdio.h>

int main()
{
    fputs("hi", stdout);
    for (;;) {
        __asm__ __volatile__("" ::: "memory");  // a loop the compiler keeps
    }
}
