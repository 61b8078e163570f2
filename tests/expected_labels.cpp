// Builds the 350 expected labels from the probe groups' fixed formats.
#include "expected_labels.h"

#include <cstdio>

namespace {

// Assembles the labels group by group, in the order the probe prints its lines, and keeps them in
// one list shared by all callers. The tables hold the fixed texts, and build_labels generates the
// classification labels and appends the rest. The order and number of labels must agree with the
// group_start indexes in the header, since those point into this list.
struct integer_row {
    const char *label;
    int calls;  // 2 when the row prints 1945 and then -1945
};

const char *const string_labels[] = {
    "0.0s   :", "10s    :", "10.0s  :", ".10s   :", "0.10s  :", "-10s   :", "-10.0s :",
    ".15s   :", "0.15s  :", "-15s   :", "-15.0s :", "15.10s :", "-15.10s:", "-5.10s:",
};

// 25 rows count twice and 6 once, which makes 56 labels: from integer_first at 271 up to
// scan_first at 327.
const integer_row integer_rows[] = {
    {"d    =:", 2}, {"2d   =:", 2}, {"02d  =:", 2}, {"05d  =:", 2}, {"06d  =:", 2},
    {"2.3d =:", 2}, {".3d  =:", 2}, {".7d  =:", 2}, {"0.7d =:", 2}, {" .10d=:", 2},
    {"#3d  =:", 1}, {" 3d  =:", 1}, {" +3d =:", 1}, {"+ 3d =:", 1}, {"+3d  =:", 1},
    {"3d   =:", 2}, {"03d  =:", 2}, {"10d  =:", 2}, {"010d =:", 2}, {" 010d=:", 2},
    {"+010d=:", 2}, {"#10d =:", 2}, {"-10d =:", 2}, {"-010d =:", 2}, {"-+10d=:", 2},
    {"+10d =:", 2}, {"x    =:", 2}, {"+x    =:", 2}, {" x    =:", 2}, {"#x    =:", 2},
    {"+10% =:", 1},
};

// Equal neighbours are separate transcript lines, so removing a repeat would shift every later
// index.
const char *const scan_labels[] = {
    "x=%d s=", "x=%d s=", " x=%d s=", " x=%d s=", "%x s=", "%x s=", "%d s=", " %d s=",
    "%0d s=", "%2d s=", "%2d s=", "%2d s=", "%2s s=", "%3x s=", "%c s=", "%c s=",
};

const char *const radix_labels[] = {
    "----------bug fix for Version 22-------------",
    "scanf %x 80, print %x = ", "scanf %x 80, print %d = ",
    "scanf %d 128, print %x = ", "scanf %d 128, print %d = ",
    "print %x 128 = ", "print %d 128 = ",
};

std::vector<std::string> build_labels()
{
    std::vector<std::string> labels;
    for (int code = 0; code <= 255; code++) {
        char label[32];
        // %2x pads with a space: code 10 gives "i= a isdigit=".
        std::snprintf(label, sizeof label, "i=%2x isdigit=", code);
        labels.push_back(label);
    }
    labels.push_back("atoi=");
    labels.insert(labels.end(), std::begin(string_labels), std::end(string_labels));
    for (const auto &row : integer_rows)
        labels.insert(labels.end(), static_cast<size_t>(row.calls), row.label);
    labels.insert(labels.end(), std::begin(scan_labels), std::end(scan_labels));
    labels.insert(labels.end(), std::begin(radix_labels), std::end(radix_labels));
    return labels;
}

}  // namespace

const std::vector<std::string> &expected_labels()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> labels = build_labels();
    return labels;
}
