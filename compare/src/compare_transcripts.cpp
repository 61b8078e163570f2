// Builds the comparison in four steps: placing lines on rows, judging them, diagnosing the inputs
// and summarising.
#include "compare_transcripts.h"

#include "comparison_summary.h"
#include "input_diagnosis.h"
#include "placement.h"
#include "probe.h"
#include "row_judging.h"
#include "text_encoding.h"

#include <algorithm>
#include <string>
#include <utility>

namespace libc_compare {

Comparison compare_transcripts(std::vector<Transcript> transcripts, const CompareOptions& options)
{
    Comparison c;
    c.probe = common_probe(transcripts, {});
    check_column_names(transcripts);
    c.options = options;
    c.transcripts = std::move(transcripts);
    const std::size_t n = c.transcripts.size();
    if (c.options.reference >= n)
        c.options.reference = 0;
    const std::vector<LineRow>& table = line_table(c.probe);
    c.annex_f.assign(n, false);
    for (const std::string& name : c.options.annex_f) {
        std::size_t k = 0;
        while (k < n && c.transcripts[k].name != name)
            ++k;
        if (k == n)
            throw InputError("--annex-f " + escape_visible(name) + ": no such column");
        c.annex_f[k] = true;
    }

    Layout layout = place_lines(c, table);
    // The strays are read by the diagnosis and then the layout of rows, which frees them before making the
    // rows (on a long input, a stray a line). Diagnosing repeats reads the table rows' line indices,
    // which then become the table rows' cells: held once, a line index an input a table row.
    diagnose_placement(c, table, layout);
    lay_out_rows(c, table, layout);
    diagnose_repeats(c, table, layout);
    give_table_rows_cells(c, layout);
    judge_rows(c, table, layout);
    if (options.group)
        c.rows.erase(std::remove_if(c.rows.begin(), c.rows.end(),
                                    [&](const Row& row) { return row.group != *options.group; }),
                     c.rows.end());
    summarise(c, table, layout);
    return c;
}

}  // namespace libc_compare
