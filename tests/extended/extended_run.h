// How the extended probe's tests run it: through cmake/run-extended, once per test binary.
#ifndef LIBC_PROBE_TESTS_EXTENDED_RUN_H
#define LIBC_PROBE_TESTS_EXTENDED_RUN_H

#include <string>
#include <vector>

#include "child_process.h"

void set_extended_command(const std::vector<std::string> &command);

// The wrapper's run of this build's extended probe, made on first use and kept.
const child_result &extended_run();

std::vector<std::string> transcript_lines(const std::string &text);

#endif
