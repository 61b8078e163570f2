// Summarising: per library, its violations, findings and answers unlike the reference's.
#include "comparison_summary.h"

#include "extended_judgement.h"

namespace libc_compare {

void summarise(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    const std::size_t n = c.size();
    const Probe probe = c.probe;
    c.summary.resize(n);
    const std::size_t ref = c.options.reference;
    if (probe == Probe::Extended && !table.empty() && table.back().group == Group::End)
        for (std::size_t k = 0; k < n; ++k)
            c.summary[k].end_missing = layout.line_at[table.size() - 1][k] < 0;
    for (const Row& row : c.rows) {
        if (!row.line) {
            if (probe == Probe::Extended && row.label == kRestLostLabel)
                for (auto [k, line] : row.cells)
                    ++c.summary[k].rest_lost;
            continue;
        }
        const Standard standard = row.line->verdict(c.options.reading).standard;
        for (std::size_t k = 0; k < n; ++k) {
            if (row.judgements[k] == Judgement::Violates)
                ++c.summary[k].violations;
            if (row.judgements[k] == Judgement::Undefined)
                ++c.summary[k].undefined_calls;
            c.summary[k].departures += row.judgements[k] == Judgement::Departs;
            c.summary[k].not_judged += row.judgements[k] == Judgement::NotJudged;
            c.summary[k].absent += row.finding(k) == CallFinding::Absent;
            c.summary[k].crashed += row.finding(k) == CallFinding::Crashed;
            c.summary[k].hung += row.finding(k) == CallFinding::Hung;
            // Missing rows are counted apart, not as answers unlike the reference's.
            if (k == ref || c.missing(row, k) || c.missing(row, ref))
                continue;
            const bool undefined = standard == Standard::Undefined;
            const bool variation = (standard == Standard::Unspecified || standard == Standard::Locale ||
                                    standard == Standard::ImplementationDefined) &&
                                   row.judgements[k] == Judgement::Conforms;
            if (!(undefined || variation) || !c.lines_differ(row, k, ref, Mode::Raw))
                continue;
            if (undefined)
                ++c.summary[k].undefined_differing;
            else
                ++c.summary[k].unspecified_variations;
        }
    }
    for (std::size_t k = 0; k < n; ++k)
        c.summary[k].missing = table.size() - static_cast<std::size_t>(c.ends_at[k]);
}

}  // namespace libc_compare
