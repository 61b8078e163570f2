// The analyses the formats show beside the rows: values for true, the locale's classes, porting changes.
#include "analyses.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace libc_compare {

std::vector<std::array<std::set<long long>, 3>> true_values(const Comparison& c)
{
    std::vector<std::array<std::set<long long>, 3>> values(c.size());
    // The classification rows, each with its lines' truths where judging read them (Comparison::truths).
    struct ClassRow {
        const Row* row;
        const std::vector<std::uint8_t>* truths;  // nullptr where none were read
    };
    std::vector<ClassRow> rows;
    for (const Row& row : c.rows)
        if (row.group == Group::Classification && row.line) {
            const std::size_t at = static_cast<std::size_t>(row.line->run_order - 1);  // as Comparison::truth reads it
            rows.push_back({&row, at < c.truths.size() && !c.truths[at].empty() ? &c.truths[at] : nullptr});
        }
    // Which truth codes hold a nonzero value: a line whose truths hold none adds no value, and is not read.
    std::array<bool, 256> adds{};
    for (unsigned code = 0; code < adds.size(); ++code)
        adds[code] = truth_text(static_cast<std::uint8_t>(code)).find('1') != std::string_view::npos;
    // A library at a time, down its transcript, as its lines lie in memory. Most inputs are near copies
    // of one another: a line equal to the row's first line takes its values without being read again.
    struct Known {
        std::optional<std::string_view> line;
        PredicateValues values;
    };
    std::vector<Known> first(rows.size());
    for (std::size_t k = 0; k < c.size(); ++k) {
        // A library's true values are mostly one per predicate: the value last put in a set is not
        // looked for in it again.
        std::array<long long, 3> last{};
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (const auto* truths = rows[r].truths; truths && k < truths->size() && !adds[(*truths)[k]])
                continue;
            if (const std::optional<std::string_view> line = c.value(*rows[r].row, k)) {
                if (!first[r].line)
                    first[r] = {line, predicate_values(*line)};
                const PredicateValues v = *line == *first[r].line ? first[r].values : predicate_values(*line);
                for (std::size_t p = 0; p < v.size(); ++p)
                    if (v[p] && *v[p] != 0 && *v[p] != last[p]) {
                        values[k][p].insert(*v[p]);
                        last[p] = *v[p];
                    }
            }
        }
    }
    return values;
}

namespace {

std::string ranges(const std::vector<int>& codes)
{
    std::string out;
    for (std::size_t a = 0; a < codes.size();) {
        std::size_t b = a;
        while (b + 1 < codes.size() && codes[b + 1] == codes[b] + 1)
            ++b;
        char text[32];
        if (a == b)
            std::snprintf(text, sizeof text, "0x%02x", codes[a]);
        else
            std::snprintf(text, sizeof text, "0x%02x-0x%02x", codes[a], codes[b]);
        out += (out.empty() ? "" : ", ") + std::string(text);
        a = b + 1;
    }
    return out;
}

}  // namespace

std::vector<std::string> locale_classes(const Comparison& c)
{
    // The rows asked, found once: walking every row for each library cost rows x libraries, and with
    // many inputs most rows are stray lines.
    std::vector<const Row*> rows;
    for (const Row& row : c.rows)
        if (row.line && row.group == Group::Classification &&
            row.line->verdict(c.options.reading).standard == Standard::Locale && row.line->code >= 0x80)
            rows.push_back(&row);
    std::vector<std::string> out;
    out.reserve(c.size());
    std::vector<int> control, printable;
    for (std::size_t k = 0; k < c.size(); ++k) {
        control.clear();
        printable.clear();
        for (const Row* row : rows) {
            const int code = row->line->code;
            if (const std::string_view truth = c.truth(*row, k); !truth.empty()) {
                if (truth[1] == '1')
                    control.push_back(code);
                if (truth[2] == '1')
                    printable.push_back(code);
            }
        }
        std::string text;
        if (!control.empty())
            text += "control " + ranges(control);
        if (!printable.empty())
            text += (text.empty() ? "" : "; ") + std::string("printable ") + ranges(printable);
        out.push_back(text.empty() ? "none control or printable" : text);
    }
    return out;
}

bool porting_change(const Comparison& c, const Row& row, std::size_t from, std::size_t to)
{
    return c.lines_differ(row, from, to);
}

std::vector<const Row*> porting_changes(const Comparison& c, std::size_t from, std::size_t to)
{
    std::vector<const Row*> changes;
    for (const Row& row : c.rows)
        if (porting_change(c, row, from, to))
            changes.push_back(&row);
    return changes;
}

}  // namespace libc_compare
