// The stand-ins' record of the probe's calls (stand_ins.c), read back and rewritten as each line's C text.
#ifndef LIBC_PROBE_TESTS_CALL_RECORD_H
#define LIBC_PROBE_TESTS_CALL_RECORD_H

#include <string>
#include <vector>

#include "line_shapes.h"

// One argument of a recorded printf, as its conversion read it.
struct printf_argument {
    char kind = 'd';          // 'd' an int, 's' a string, 'p' a pointer
    long long value = 0;      // 'd'
    std::string address;      // 's', 'p'
    std::string text;         // 's'
    bool null = false;        // 's' given a null pointer
};

struct recorded_call {
    std::string routine;      // one of the probed routines (cmake/probed-routines.cmake)
    long long code = 0;       // the predicates' argument
    long long result = 0;     // what the stand-in returned (predicates, atoi, sscanf)
    std::string address;      // strcpy's destination, sscanf's text
    std::string text;         // atoi's text, strcpy's source, sscanf's text
    std::string format;       // printf, sscanf
    std::vector<std::string> targets;          // sscanf's target addresses
    std::vector<printf_argument> arguments;    // printf
};

// One record line: space-separated words and quoted texts (unescaped), the routine's name first.
struct record_tokens {
    std::vector<std::string> words;
    std::vector<bool> quoted;
};

// Throws std::runtime_error on an unterminated text or a bad escape.
record_tokens split_record(const std::string &line);

// Parses the record; throws std::runtime_error naming the record line it cannot read.
std::vector<recorded_call> parse_call_record(const std::string &log);

// The C text of each transcript line's calls, written the way the line table's call column
// writes them: one entry per printf, holding it and the calls made since the previous one,
// in run order. groups[k] is the group of the k-th line (Other past the table's end).
std::vector<std::string> rebuild_calls(const std::vector<recorded_call> &calls, const std::vector<Group> &groups);

#endif
