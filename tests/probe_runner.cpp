// Where the probe and its stand-ins are, and how to run the probe.
#include "probe_runner.h"

namespace {

std::vector<std::string> &command_store()
{
    static std::vector<std::string> command = {LIBC_PROBE_DEFAULT_PATH};
    return command;
}

std::string &stand_ins_store()
{
    static std::string path = LIBC_PROBE_DEFAULT_STAND_INS;
    return path;
}

}  // namespace

void set_probe_command(const std::vector<std::string> &command) { command_store() = command; }
const std::vector<std::string> &probe_command() { return command_store(); }
std::string probe_binary() { return command_store().back(); }

void set_stand_ins_path(const std::string &path) { stand_ins_store() = path; }
const std::string &stand_ins_path() { return stand_ins_store(); }

child_result run_probe(const child_options &options)
{
    return run_command(probe_command(), options);
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
