// Writes bytes a console would change (CR, LF, '.', an escape sequence, NUL, 0xff) and ends normally.
#include <stdio.h>

int main()
{
    const unsigned char bytes[] = {'\r', '\n', '.', 0x1b, '[', '0', 'm', 0, 0xff, 'A', 'B', '\n'};
    for (unsigned char byte : bytes)
        putchar(byte);
    return 0;
}
