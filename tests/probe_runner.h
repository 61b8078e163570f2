// Runs the probe as a child process and captures what it writes and how it ends.
#ifndef LIBC_PROBE_TESTS_PROBE_RUNNER_H
#define LIBC_PROBE_TESTS_PROBE_RUNNER_H

#include <string>
#include <vector>

enum class stdout_target { pipe, dev_full, closed };

struct probe_run_options {
    std::vector<std::string> args;                      // after the program name
    std::vector<std::string> env;                       // NAME=VALUE, the child's whole environment
    bool inherit_env = true;                            // false: the child gets only env
    bool close_stdin = false;
    stdout_target out = stdout_target::pipe;
};

struct probe_run_result {
    std::string out;
    std::string err;
    int exit_status = -1;   // -1 when the child did not exit normally
    int signal = 0;
};

// The command that runs the probe: by default the probe built beside these tests; a build
// against another C library passes its own (emulator words first, the probe binary last).
void set_probe_command(const std::vector<std::string> &command);
const std::vector<std::string> &probe_command();
std::string probe_binary();

// The preloadable stand-in library built for the same C library as the probe.
void set_stand_ins_path(const std::string &path);
const std::string &stand_ins_path();

probe_run_result run_probe(const probe_run_options &options = {});
probe_run_result run_command(const std::vector<std::string> &argv,
                             const probe_run_options &options = {});

std::vector<std::string> split_lines(const std::string &text);

#endif
