// Where the probe under test and its stand-ins are, and how to run the probe.
#ifndef LIBC_PROBE_TESTS_PROBE_RUNNER_H
#define LIBC_PROBE_TESTS_PROBE_RUNNER_H

#include "child_process.h"

#include <string>
#include <vector>

// The command that runs the probe: by default the probe built beside these tests; a build
// against another C library passes its own (emulator words first, the probe binary last).
void set_probe_command(const std::vector<std::string> &command);
const std::vector<std::string> &probe_command();
std::string probe_binary();

// The preloadable stand-in library built for the same C library as the probe.
void set_stand_ins_path(const std::string &path);
const std::string &stand_ins_path();

// The labels of the lines the build's toolchain file states to differ from run to run
// (libc_probe_unstable_lines): such a line may also take the lines after it with it.
void add_unstable_label(const std::string &label);
const std::vector<std::string> &unstable_labels();
bool is_unstable_line(const std::string &line);

// The routines (and headers, as <wchar.h>) the extended probe's build found missing: comma-separated.
void set_extended_absent(const std::string &list);
const std::vector<std::string> &extended_absent();

child_result run_probe(const child_options &options = {});

std::vector<std::string> split_lines(const std::string &text);

// A run of the probe with the stand-ins preloaded ahead of the C library.
struct preloaded_run {
    child_result result;
    std::string printf_calls;  // how many times printf was called, as the stand-ins counted
    std::string call_log;      // every call the probe made, as the stand-ins recorded it
};

preloaded_run run_with_stand_ins();

#endif
