// Runs a command as a child process and captures what it writes and how it ends.
#ifndef LIBC_PROBE_TESTS_CHILD_PROCESS_H
#define LIBC_PROBE_TESTS_CHILD_PROCESS_H

#include <string>
#include <vector>

enum class stdout_target { pipe, dev_full, closed };

struct child_options {
    std::vector<std::string> args;                      // appended to the command's argv
    std::vector<std::string> env;                       // NAME=VALUE, the child's whole environment
    bool inherit_env = true;                            // false: the child gets only env
    bool close_stdin = false;                           // otherwise standard input is /dev/null
    stdout_target out = stdout_target::pipe;
};

struct child_result {
    std::string out;
    std::string err;
    int exit_status = -1;   // -1 when the child did not exit normally
    int signal = 0;
};

// Runs argv followed by options.args; argv[0] is looked up in PATH.
child_result run_command(const std::vector<std::string> &argv, const child_options &options = {});

#endif
