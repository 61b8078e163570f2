// Marks a comparison's rows with what the records say of them: unstable lines and borrowed routines.
#include "record_marks.h"

#include <algorithm>
#include <map>
#include <string>

namespace libc_compare {

std::vector<std::string> routines_called(std::string_view call, const Transcript& t)
{
    std::vector<std::string> called;
    if (t.routine_sources.empty())
        return called;  // no record names any: nothing to look for, on every row of every transcript
    auto word_char = [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    };
    for (std::size_t paren = call.find('('); paren != std::string_view::npos; paren = call.find('(', paren + 1)) {
        std::size_t start = paren;
        while (start > 0 && word_char(call[start - 1]))
            --start;
        const std::string_view name = call.substr(start, paren - start);
        if (!name.empty() && t.routine_sources.count(name) &&
            std::find(called.begin(), called.end(), name) == called.end())
            called.emplace_back(name);
    }
    return called;
}

namespace {

// The file the link took a routine from; where the record does not say, the file it came from.
const std::string& linked_from(const Transcript& t, const std::string& routine, const std::string& source)
{
    const auto link = t.routine_links.find(routine);
    return link != t.routine_links.end() ? link->second : source;
}

}  // namespace

std::string own_source(const Transcript& t)
{
    std::map<std::string, std::size_t> supplied;
    for (const auto& [routine, file] : t.routine_sources)
        ++supplied[linked_from(t, routine, file)];
    std::string own;
    std::size_t most = 0;
    bool tied = false;
    for (const auto& [file, count] : supplied) {
        if (count > most) {
            own = file;
            most = count;
            tied = false;
        } else if (count == most) {
            tied = true;
        }
    }
    return tied ? std::string() : own;
}

std::string borrowed_sources(const Transcript& t, const std::string& own, const std::vector<std::string>& routines)
{
    std::vector<std::string> files;
    for (const std::string& routine : routines) {
        const auto found = t.routine_sources.find(routine);
        // "not linked": the header's own inline, part of the library still.
        if (found != t.routine_sources.end() && found->second != "not linked" &&
            linked_from(t, routine, found->second) != own &&
            std::find(files.begin(), files.end(), found->second) == files.end())
            files.push_back(found->second);
    }
    std::string joined;
    for (const std::string& file : files)
        joined += (joined.empty() ? "" : ", ") + file;
    return joined;
}

const UnstableLine* unstable_line(const Transcript& t, std::size_t line)
{
    auto it = std::lower_bound(t.unstable.begin(), t.unstable.end(), line,
                               [](const UnstableLine& u, std::size_t l) { return u.line < l; });
    return it != t.unstable.end() && it->line == line ? &*it : nullptr;
}

}  // namespace libc_compare
