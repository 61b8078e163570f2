// The extended probe's calls as the stand-ins record them, held to a line's call written as C.
#ifndef LIBC_PROBE_TESTS_EXTENDED_CALL_CHECK_H
#define LIBC_PROBE_TESTS_EXTENDED_CALL_CHECK_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "call_record.h"

// One transcript line: its label (the record's `line` entry) and the calls made for it since
// the line before. Calls after the last line make a final entry labelled "(after the last line)".
// A line printf wrote (`printed`) has no label of the probe's.
struct recorded_line {
    std::string label;
    std::vector<record_tokens> calls;
    bool printed = false;
};

std::vector<recorded_line> group_by_line(const std::string &log);

// What the lines have in common: the output buffer's address and size, once a call names them.
struct call_memory {
    std::map<std::string, std::string> named;  // "buf" and "sizeof buf", as first recorded
};

// Every difference between `call` (C text, as the line table's call column writes it) and the
// calls recorded for its line: the routines called, in order, and each literal argument (texts,
// formats, bases, sizes, literal values). `routines` are the probed routines' names: any other
// name in the text (the probe's own fact(), line_text()) is no library call. A call of a routine
// in `absent` is expected not to be made.
std::vector<std::string> call_differences(const std::string &call, const std::vector<record_tokens> &recorded,
                                          const std::set<std::string> &routines,
                                          const std::set<std::string> &absent, call_memory &memory);

#endif
