// Summarising: per library, its violations, findings and answers unlike the reference's.
#include "comparison_summary.h"

#include "extended_judgement.h"
#include "record_marks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace libc_compare {

void summarise(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    const std::size_t n = c.size();
    const Probe probe = c.probe;
    c.summary.resize(n);
    const std::size_t ref = c.options.reference;
    if (probe == Probe::Extended && !table.empty() && table.back().group == Group::End &&
        (!c.options.group || *c.options.group == Group::End))
        for (std::size_t k = 0; k < n; ++k)
            c.summary[k].end_missing = layout.last_row[k] != static_cast<int>(table.size()) - 1;
    const bool any_unstable = std::any_of(c.transcripts.begin(), c.transcripts.end(),
                                          [](const Transcript& t) { return !t.unstable.empty(); });
    // What each table row asks of every library, read once a row rather than once a cell: its
    // judgements, findings and borrowed routines (null where it has none), which of its answers are
    // set against the reference's, and the reference's own line.
    enum class Against { Nothing, Undefined, Variation };
    struct TableRow {
        const Row* row;
        const Judgement* judgements;
        const CallFinding* findings;
        const std::string* borrowed;
        Against against;
        bool reference_missing;
        std::optional<std::string_view> reference_line;
    };
    std::vector<TableRow> table_rows;
    for (const Row& row : c.rows) {
        if (any_unstable)  // most runs: no record found a line unstable
            for (auto [k, line] : row.cells)
                c.summary[k].unstable += unstable_line(c.transcripts[k], line) != nullptr;
        if (row.line) {
            const Standard standard = row.line->verdict(c.options.reading).standard;
            const Against against =
                standard == Standard::Undefined ? Against::Undefined
                : standard == Standard::Unspecified || standard == Standard::Locale ||
                        standard == Standard::ImplementationDefined
                    ? Against::Variation
                    : Against::Nothing;
            table_rows.push_back({&row, row.judgements().data(),
                                  row.findings().empty() ? nullptr : row.findings().data(),
                                  row.borrowed().empty() ? nullptr : row.borrowed().data(), against,
                                  c.missing(row, ref), c.value(row, ref)});
        } else if (probe == Probe::Extended && row.label() == kRestLostLabel) {
            for (auto [k, line] : row.cells)
                ++c.summary[k].rest_lost;
        }
    }
    // A library at a time, down its transcript, as its lines lie in memory.
    // Counted in a copy and a tally of judgements, which the loop keeps to itself, then stored.
    for (std::size_t k = 0; k < n; ++k) {
        LibrarySummary mine = c.summary[k];
        std::array<std::size_t, 256> judged{};  // by Judgement
        const int ends_at = c.ends_at[k];
        for (const TableRow& t : table_rows) {
            const Judgement judgement = t.judgements[k];
            ++judged[static_cast<std::uint8_t>(judgement)];
            if (t.borrowed)
                mine.borrowed += !t.borrowed[k].empty();
            if (t.findings) {
                const CallFinding finding = t.findings[k];
                mine.absent += finding == CallFinding::Absent;
                mine.crashed += finding == CallFinding::Crashed;
                mine.hung += finding == CallFinding::Hung;
            }
            // Missing rows are counted apart, not as answers unlike the reference's.
            if (k == ref || t.reference_missing || t.against == Against::Nothing ||
                (t.against == Against::Variation && judgement != Judgement::Conforms))
                continue;
            const std::optional<std::string_view> line = c.value(*t.row, k);
            if (!line && t.row->line->run_order > ends_at)
                continue;  // missing here
            // Mode::Raw's comparison (Comparison::lines_differ) against the reference's line read once.
            const bool differs = line && t.reference_line ? *line != *t.reference_line
                                                          : line.has_value() != t.reference_line.has_value();
            if (!differs)
                continue;
            if (t.against == Against::Undefined)
                ++mine.undefined_differing;
            else
                ++mine.unspecified_variations;
        }
        auto count = [&](Judgement j) { return judged[static_cast<std::uint8_t>(j)]; };
        mine.violations += count(Judgement::Violates);
        mine.undefined_calls += count(Judgement::Undefined);
        mine.departures += count(Judgement::Departs);
        mine.not_judged += count(Judgement::NotJudged);
        c.summary[k] = mine;
    }
    std::vector<int> run_orders;  // of the table rows the comparison holds
    for (const LineRow& line : table)
        if (!c.options.group || line.group == *c.options.group)
            run_orders.push_back(line.run_order);
    for (std::size_t k = 0; k < n; ++k)
        for (int run_order : run_orders)
            c.summary[k].missing += run_order > c.ends_at[k];
}

}  // namespace libc_compare
