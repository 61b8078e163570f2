// Where the probe and its stand-ins are, and how to run the probe.
#include "probe_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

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

std::vector<std::string> &absent_store()
{
    static std::vector<std::string> absent;
    return absent;
}

}  // namespace

void set_extended_absent(const std::string &list)
{
    absent_store().clear();
    size_t start = 0;
    while (start < list.size()) {
        // Without a further comma, find gives npos and min turns it into the list's size, so
        // "a,,b" yields "a" at 0 to 1, skips the empty name at 2, and takes "b" at 3 to 4.
        size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            absent_store().push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
}
const std::vector<std::string> &extended_absent() { return absent_store(); }

void set_probe_command(const std::vector<std::string> &command) { command_store() = command; }
const std::vector<std::string> &probe_command() { return command_store(); }
// The command must hold at least one word, as back() on an empty vector is undefined.
std::string probe_binary() { return command_store().back(); }

void set_stand_ins_path(const std::string &path) { stand_ins_store() = path; }
const std::string &stand_ins_path() { return stand_ins_store(); }

static std::vector<std::string> &unstable_store()
{
    static std::vector<std::string> labels;
    return labels;
}

void add_unstable_label(const std::string &label) { unstable_store().push_back(label); }
const std::vector<std::string> &unstable_labels() { return unstable_store(); }

bool is_unstable_line(const std::string &line)
{
    for (const std::string &label : unstable_store())
        if (line.compare(0, label.size(), label) == 0)
            return true;
    return false;
}

child_result run_probe(const child_options &options)
{
    return run_command(probe_command(), options);
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty line, but inner ones count: "a\n\nb\n" gives "a", "" and "b".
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

namespace {

// A fresh empty file under /tmp for the stand-ins to write; removed again by its owner.
std::string temporary_file(const char *stem)
{
    std::string path = std::string("/tmp/") + stem + "-XXXXXX";
    // mkstemp overwrites the X's in place, so path holds the real name afterwards.
    int fd = mkstemp(path.data());
    if (fd < 0)
        return "";
    close(fd);
    return path;
}

std::string read_and_remove(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    unlink(path.c_str());
    return text;
}

}  // namespace

preloaded_run run_with_stand_ins()
{
    std::string count_path = temporary_file("libc-probe-count");
    std::string log_path = temporary_file("libc-probe-calls");
    child_options options;
    options.env = {"LD_PRELOAD=" + stand_ins_path(), "LIBC_PROBE_STAND_INS_COUNT=" + count_path,
                   "LIBC_PROBE_STAND_INS_LOG=" + log_path};
    preloaded_run run{run_probe(options), "", ""};
    if (!count_path.empty())
        run.printf_calls = read_and_remove(count_path);
    if (!log_path.empty())
        run.call_log = read_and_remove(log_path);
    return run;
}
