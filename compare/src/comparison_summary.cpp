// Summarising: per library, its violations, findings and answers unlike the reference's.
#include "comparison_summary.h"

#include "extended_judgement.h"
#include "record_marks.h"

#include <algorithm>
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
    std::vector<const Row*> table_rows;
    for (const Row& row : c.rows) {
        if (any_unstable)  // most runs: no record found a line unstable
            for (auto [k, line] : row.cells)
                c.summary[k].unstable += unstable_line(c.transcripts[k], line) != nullptr;
        if (row.line)
            table_rows.push_back(&row);
        else if (probe == Probe::Extended && row.label() == kRestLostLabel)
            for (auto [k, line] : row.cells)
                ++c.summary[k].rest_lost;
    }
    // A library at a time, down its transcript, as its lines lie in memory.
    for (std::size_t k = 0; k < n; ++k) {
        LibrarySummary& mine = c.summary[k];
        for (const Row* row : table_rows) {
            const Judgement judgement = row->judgements()[k];
            mine.violations += judgement == Judgement::Violates;
            mine.undefined_calls += judgement == Judgement::Undefined;
            mine.departures += judgement == Judgement::Departs;
            mine.borrowed += row->borrowed_from(k) != nullptr;
            mine.not_judged += judgement == Judgement::NotJudged;
            mine.absent += row->finding(k) == CallFinding::Absent;
            mine.crashed += row->finding(k) == CallFinding::Crashed;
            mine.hung += row->finding(k) == CallFinding::Hung;
            // Missing rows are counted apart, not as answers unlike the reference's.
            if (k == ref || c.missing(*row, k) || c.missing(*row, ref))
                continue;
            const Standard standard = row->line->verdict(c.options.reading).standard;
            const bool undefined = standard == Standard::Undefined;
            const bool variation = (standard == Standard::Unspecified || standard == Standard::Locale ||
                                    standard == Standard::ImplementationDefined) &&
                                   judgement == Judgement::Conforms;
            if (!(undefined || variation) || !c.lines_differ(*row, k, ref, Mode::Raw))
                continue;
            if (undefined)
                ++mine.undefined_differing;
            else
                ++mine.unspecified_variations;
        }
    }
    for (const LineRow& line : table)
        if (!c.options.group || line.group == *c.options.group)
            for (std::size_t k = 0; k < n; ++k)
                c.summary[k].missing += line.run_order > c.ends_at[k];
}

}  // namespace libc_compare
