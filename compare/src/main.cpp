// Entry point of libc-compare.
#include "cli.h"

int main(int argc, char** argv)
{
    return libc_compare::run_cli(argc, argv);
}
