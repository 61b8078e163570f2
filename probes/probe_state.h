// The cells every probe group reads and writes, and the probe groups themselves.
#ifndef LIBC_PROBE_PROBE_STATE_H
#define LIBC_PROBE_PROBE_STATE_H

// Named after what the transcript prints: s=, t=, i=, n=, c=.
struct probe_state {
    char s[64];
    char t[64];
    int i;
    int n;
    char c;
};

void classification_sweep(probe_state &state);
void integer_parse_probe(probe_state &state);
void string_conversion_probes(probe_state &state);
void integer_conversion_probes(probe_state &state);
void scan_probes(probe_state &state);
void radix_round_trip(probe_state &state);

#endif
