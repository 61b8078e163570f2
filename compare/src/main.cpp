// Entry point of libc-compare: no input, however large or odd, ends in an uncaught exception.
#include "cli.h"
#include "text_encoding.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char** argv)
{
    try {
        return libc_compare::run_cli(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("libc-compare: out of memory (the inputs are too large for this machine's limits)\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "libc-compare: %s\n", libc_compare::escape_lines(e.what()).c_str());
    }
    return libc_compare::kExitTrouble;
}
