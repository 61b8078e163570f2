// What the transcripts cover and what the summary counts, read from the line table.
#include "coverage.h"

#include "probed_routine_names.h"

#include <algorithm>
#include <string_view>

namespace libc_compare {

namespace {

// Calls `found(name, called)` for each identifier of a call, in order, outside its string literals;
// names view the call.
template <typename Found>
void scan_identifiers(std::string_view call, Found&& found)
{
    // C's identifier characters, by their ASCII codes: a call is C source text.
    const auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; };
    const auto word = [&](char ch) { return letter(ch) || (ch >= '0' && ch <= '9'); };
    bool in_string = false;
    for (std::size_t k = 0; k < call.size(); ++k) {
        const char ch = call[k];
        if (in_string) {
            if (ch == '\\')
                ++k;
            else if (ch == '"')
                in_string = false;
            continue;
        }
        if (ch == '"') {
            in_string = true;
            continue;
        }
        if (!letter(ch) || (k > 0 && word(call[k - 1])))
            continue;
        std::size_t end = k;
        while (end < call.size() && word(call[end]))
            ++end;
        found(call.substr(k, end - k), end < call.size() && call[end] == '(');
        k = end - 1;
    }
}

// The functions a call names, in order, each once, viewing the call.
std::vector<std::string_view> called_views(std::string_view call)
{
    std::vector<std::string_view> names;
    scan_identifiers(call, [&](std::string_view name, bool called) {
        if (called && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    });
    return names;
}

}  // namespace

std::vector<Identifier> identifiers_of(const std::string& call)
{
    std::vector<Identifier> found;
    scan_identifiers(call, [&](std::string_view name, bool called) { found.push_back({std::string(name), called}); });
    return found;
}

std::vector<std::string> called_names(const std::string& call)
{
    std::vector<std::string> names;
    for (std::string_view name : called_views(call))
        names.emplace_back(name);
    return names;
}

Coverage coverage_of(const std::vector<LineRow>& table)
{
    // The probes' tables, which live as long as the process, have their coverage read from their
    // calls once: the help text and every output show it.
    static std::vector<std::pair<const std::vector<LineRow>*, Coverage>> read;
    for (const auto& [known, coverage] : read)
        if (known == &table)
            return coverage;
    const std::optional<Probe> whose = probe_of_table(table);
    const bool lasting = whose.has_value();
    // A call also names the probe's own helpers (the extended probe's line writers, its facts),
    // operators and compiler builtins: the sentence names only the C library's routines.
    const std::vector<std::string_view>& probed =
        whose == Probe::Extended ? kExtendedProbeRoutines : kFirstProbeRoutines;
    const auto not_probed = [&](std::string_view name) {
        return std::find(probed.begin(), probed.end(), name) == probed.end();
    };
    Coverage coverage;
    for (const LineRow& row : table) {
        if (coverage.groups.empty() || coverage.groups.back().group != row.group)
            coverage.groups.push_back({row.group, 0, {}});
        GroupCoverage& group = coverage.groups.back();
        ++group.calls;
        ++coverage.calls;
        std::vector<std::string_view> names = called_views(row.call);
        names.erase(std::remove_if(names.begin(), names.end(), not_probed), names.end());
        names.erase(std::remove(names.begin(), names.end(), "strcpy"), names.end());
        if (names.size() > 1)
            names.erase(std::remove(names.begin(), names.end(), "printf"), names.end());
        for (std::string_view name : names)
            if (std::find(group.routines.begin(), group.routines.end(), name) == group.routines.end())
                group.routines.emplace_back(name);
    }
    if (lasting)
        read.emplace_back(&table, coverage);
    return coverage;
}

std::string coverage_sentence(const Coverage& coverage)
{
    std::string text = std::to_string(coverage.calls) + (coverage.calls == 1 ? " call" : " calls") +
                       ", one line each:";
    for (std::size_t g = 0; g < coverage.groups.size(); ++g) {
        const GroupCoverage& group = coverage.groups[g];
        text += std::string(g ? ", " : " ") + group_name(group.group) + " " + std::to_string(group.calls);
        // A group of the probe's own lines (its header, its facts) calls no routine.
        if (group.routines.empty())
            continue;
        text += " (";
        for (std::size_t r = 0; r < group.routines.size(); ++r)
            text += (r ? ", " : "") + group.routines[r];
        text += ")";
    }
    return text + "; nothing else of these routines is probed";
}

const std::vector<SummaryColumn>& summary_columns()
{
    static const std::vector<SummaryColumn> columns = {
        {"violations", "rows where the library's result breaks what C17/POSIX fix for that call (a fixed line "
                       "left out counts too)"},
        {"undefined answered differently",
         "rows of calls whose behaviour is undefined (any result, or none, is allowed) where the library "
         "wrote another line than the reference; never a fault"},
        {"unspecified variations",
         "rows where the standard leaves the result open (the values the predicates return for true, the "
         "classes of codes 0x80-0xff) and the library's line differs from the reference's as written, "
         "even where the truth is the same; never a fault"},
    };
    return columns;
}

}  // namespace libc_compare
