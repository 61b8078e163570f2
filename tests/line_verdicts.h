// Checks a transcript line against what its row of the line table says ISO C and POSIX allow.
#ifndef LIBC_PROBE_TESTS_LINE_VERDICTS_H
#define LIBC_PROBE_TESTS_LINE_VERDICTS_H

#include <string>

#include "line_shapes.h"

// The whole line a conforming library writes for a fixed row, with {i} and {i:x} replaced by
// the value previous_line (the line of previous, the row before) showed for i, in decimal or
// hex; sets problem when it cannot.
std::string expected_line(const LineRow &row, const LineRow *previous, const std::string &previous_line,
                          std::string &problem);

// The part of a classification rule that the line breaks, empty if it keeps it. A rule is
// "isdigit=0 iscntrl=nonzero isprint=0" (0: zero, nonzero: any nonzero value, any: anything),
// optionally followed by "; not both iscntrl and isprint". A part it cannot read counts as broken.
std::string broken_rule(const std::string &rule, const std::string &line);

#endif
