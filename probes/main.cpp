// Entry point: runs every probe group once, in a fixed order, over one shared state.
#include "probe_state.h"

int main()
{
    // Static, so its starting values come with the program image: an automatic record
    // would be filled by a compiler-emitted memcpy that the transcript does not show.
    static probe_state state = {"hello, world", {0}, 0, 0, 0};

    classification_sweep(state);
    integer_parse_probe(state);
    string_conversion_probes(state);
    integer_conversion_probes(state);
    scan_probes(state);
    radix_round_trip(state);
    return 0;
}
