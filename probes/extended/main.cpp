// Entry point of libc-probe-extended: header, target facts, every group in order, then "end".
//
// Usage: libc-probe-extended [FIRST]  -- FIRST (default 1) is the number of the first call to
// make; the calls before it are skipped and the one just before it is named in a resume line,
// so a runner can start the probe again after a call that crashed it.
#include <stdio.h>

#include "groups.h"
#include "writer.h"

namespace {

// The last argument as a positive decimal number, read by the probe's own loop; 0 when it is not one.
long parse_first_call(const char *text)
{
    long value = 0;
    if (*text == '\0')
        return 0;
    for (; *text != '\0'; text++) {
        if (*text < '0' || *text > '9' || value > 100000000)
            return 0;
        value = value * 10 + (*text - '0');
    }
    return value;
}

}  // namespace

int main(int argc, char **argv)
{
    long first = 1;
    if (argc >= 2) {
        first = parse_first_call(argv[argc - 1]);
        if (first < 1) {
            line_text("usage: libc-probe-extended [FIRST], FIRST the number of the first call to run");
            line_end();
            return 2;
        }
    }
    set_first_call(first);

    line_text("libc-probe-extended ");
    line_dec(LIBC_PROBE_EXTENDED_VERSION);
    line_end();
    target_facts();
    printf_floating_group();
    printf_integer_group();
    printf_count_group();
    printf_wide_group();
    strtol_group();
    strtod_group();
    sscanf_group();
    classification_group();
    strerror_group();
    locale_query_group();
    line_text("end");
    line_end();
    return 0;
}
