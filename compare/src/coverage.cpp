// What the transcripts cover and what the summary counts, as the line table's generator read them from its calls.
#include "coverage.h"

#include "table_data.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace libc_compare {

namespace {

// What a byte of C source is to the scan below, by its ASCII code.
enum class CharKind : unsigned char { Other, Letter, Digit, Quote, Backslash };

constexpr std::array<CharKind, 256> char_kinds()
{
    std::array<CharKind, 256> kinds{};
    for (int ch = 'a'; ch <= 'z'; ++ch)
        kinds[static_cast<std::size_t>(ch)] = kinds[static_cast<std::size_t>(ch - 'a' + 'A')] = CharKind::Letter;
    kinds['_'] = CharKind::Letter;
    for (int ch = '0'; ch <= '9'; ++ch)
        kinds[static_cast<std::size_t>(ch)] = CharKind::Digit;
    kinds['"'] = CharKind::Quote;
    kinds['\\'] = CharKind::Backslash;
    return kinds;
}

// Calls `found(name, called)` for each identifier of a call, in order, outside its string literals;
// names view the call. A word that starts with a digit (0x41, 1e5) is skipped whole, so that every
// letter the scan stops at starts an identifier.
template <typename Found>
void scan_identifiers(std::string_view call, Found&& found)
{
    static constexpr std::array<CharKind, 256> kKinds = char_kinds();
    const auto kind = [&](std::size_t k) { return kKinds[static_cast<unsigned char>(call[k])]; };
    const auto word = [&](std::size_t k) { return kind(k) == CharKind::Letter || kind(k) == CharKind::Digit; };
    for (std::size_t k = 0; k < call.size();) {
        switch (kind(k)) {
        case CharKind::Quote: {
            // A string literal, to its closing quote: the first one after an even run of backslashes
            // (a backslash escapes the byte after it).
            const std::size_t open = k;
            for (;;) {
                const std::size_t close = call.find('"', k + 1);
                if (close == std::string_view::npos) {
                    k = call.size();
                    break;
                }
                std::size_t backslashes = 0;
                while (close - backslashes > open + 1 && kind(close - backslashes - 1) == CharKind::Backslash)
                    ++backslashes;
                k = close;
                if (backslashes % 2 == 0) {
                    ++k;
                    break;
                }
            }
            break;
        }
        case CharKind::Letter: {
            std::size_t end = k + 1;
            while (end < call.size() && word(end))
                ++end;
            found(call.substr(k, end - k), end < call.size() && call[end] == '(');
            k = end;
            break;
        }
        case CharKind::Digit:
            while (k < call.size() && word(k))
                ++k;
            break;
        default:
            ++k;
        }
    }
}

// The functions a call names, in order, each once, viewing the call, in `names` (emptied first).
void called_views(std::string_view call, std::vector<std::string_view>& names)
{
    names.clear();
    scan_identifiers(call, [&](std::string_view name, bool called) {
        if (called && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    });
}

}  // namespace

std::vector<Identifier> identifiers_of(std::string_view call)
{
    std::vector<Identifier> found;
    scan_identifiers(call, [&](std::string_view name, bool called) { found.push_back({std::string(name), called}); });
    return found;
}

std::vector<std::string> called_names(std::string_view call)
{
    std::vector<std::string_view> views;
    called_views(call, views);
    return std::vector<std::string>(views.begin(), views.end());
}

Coverage coverage_of(Probe probe)
{
    const TableData& table = table_data(probe);
    Coverage coverage;
    for (std::size_t g = 0; g < table.covered_groups; ++g) {
        const CoveredGroup& group = table.coverage[g];
        coverage.calls += group.calls;
        coverage.groups.push_back({group.group, group.calls,
                                   {table.covered_names + group.first, table.covered_names + group.first + group.routines}});
    }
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
