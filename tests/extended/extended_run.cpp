// Runs the extended probe through cmake/run-extended once and keeps the result for every test.
#include "extended_run.h"

namespace {

std::vector<std::string> &command_store()
{
    static std::vector<std::string> command = {LIBC_PROBE_RUN_EXTENDED, "--",
                                               LIBC_PROBE_EXTENDED_DEFAULT_PATH};
    return command;
}

}  // namespace

void set_extended_command(const std::vector<std::string> &command) { command_store() = command; }

const child_result &extended_run()
{
    static const child_result result = run_command(command_store());
    return result;
}

// Lines without their ending (a Windows build's CRLF included).
std::vector<std::string> transcript_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
