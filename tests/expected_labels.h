// The label every transcript line starts with, in run order, whatever library wrote it.
#ifndef LIBC_PROBE_TESTS_EXPECTED_LABELS_H
#define LIBC_PROBE_TESTS_EXPECTED_LABELS_H

#include <string>
#include <vector>

// 350 labels: the fixed text of each line up to its first result field.
const std::vector<std::string> &expected_labels();

// Index into expected_labels() of the first line of each probe group.
enum group_start : size_t {
    classification_first = 0,
    parse_line = 256,
    string_first = 257,
    integer_first = 271,
    scan_first = 327,
    banner_line = 343,
    radix_first = 344,
    transcript_lines = 350,
};

#endif
