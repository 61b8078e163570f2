// Tells a transcript of the probe from a file that is none, before any of it is compared.
#include "input_check.h"

#include "labels.h"
#include "probe.h"

#include <algorithm>

namespace libc_compare {

namespace {

// A line of either probe's transcript: the extended probe's are told apart from the first probe's by
// the transcript's first line, and each is looked up in its own table.
bool is_probe_line(std::string_view line, Probe probe)
{
    return classify_line(line, probe).group != Group::Other;
}

std::string lines_of(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

}  // namespace

void refuse_non_transcript(const Transcript& t, const std::string& shown)
{
    if (t.lines.empty())
        throw InputError(shown + ": is empty, not a transcript of libc-probe");
    if (std::all_of(t.lines.begin(), t.lines.end(), [](std::string_view line) { return line.empty(); }))
        throw InputError(shown + ": has only blank lines, not a transcript of libc-probe");
    // A binary can hold a few strings that start like the probe's lines (libc-compare's own
    // holds the line table), so one that is mostly not the probe's is refused. A transcript may
    // carry a NUL byte where a library printed one, on lines that are still the probe's.
    const Probe probe = probe_of(t).probe;
    const auto probe_line = [probe](std::string_view line) { return is_probe_line(line, probe); };
    const std::string program(program_name(probe));
    // Found as the lines were read: one memchr over the text, not one a line.
    const bool has_nul = t.lines.holds_nul();
    if (has_nul) {
        const auto probe_lines = static_cast<std::size_t>(std::count_if(t.lines.begin(), t.lines.end(), probe_line));
        if (probe_lines * 2 < t.lines.size())
            throw InputError(shown + ": a binary file, not a transcript of " + program + " (" +
                             std::to_string(probe_lines) + " of its " + lines_of(t.lines.size()) +
                             (probe_lines == 1 ? " starts" : " start") + " as the probe's do)");
        return;
    }
    // Otherwise one line of the probe is enough: a transcript cut short or damaged is judged on
    // the rows it has, and warned about.
    if (std::none_of(t.lines.begin(), t.lines.end(), probe_line))
        throw InputError(shown + ": not a transcript of " + program + " (" +
                         (t.lines.size() == 1 ? std::string("its one line is not")
                                              : "none of its " + lines_of(t.lines.size()) + " is") +
                         " a line of the probe)");
}

}  // namespace libc_compare
