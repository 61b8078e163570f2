// Notes each input's line ends, and warns of inputs that are mostly not the probe's lines, that are
// the probe's lines out of order, that stop short, or that write a row twice.
#include "input_diagnosis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace libc_compare {

namespace {

// Lines of an input left off the table that have the label of a row the input left empty: the
// probe's own lines, out of run order.
struct OutOfOrder {
    std::size_t lines = 0;
    std::size_t first_line = 0, first_row = 0;  // the first such line and the row it belongs on
};

OutOfOrder out_of_order(const std::vector<LineRow>& table, const Layout& layout, const Transcript& t, std::size_t k)
{
    OutOfOrder out;
    std::vector<bool> claimed(table.size(), false);
    for (const Stray& stray : layout.strays[k]) {
        if (stray.id >= layout.table_labels())
            continue;
        const std::size_t line = stray.line;
        // Of the empty rows with its label, the one whose fixed text it matches, else the first.
        std::optional<std::size_t> row;
        const auto [first, last] = layout.rows_of_label(stray.id);
        for (const std::uint32_t* at = first; at != last; ++at) {
            const std::size_t r = *at;
            if (layout.line_at[r][k] >= 0 || claimed[r])
                continue;
            if (!row || (matches_fixed_text(table[r], t.lines[line]) && !matches_fixed_text(table[*row], t.lines[line])))
                row = r;
        }
        if (!row)
            continue;
        claimed[*row] = true;
        if (out.lines++ == 0) {
            out.first_line = line;
            out.first_row = *row;
        }
    }
    return out;
}

void diagnose_input(Comparison& c, const std::vector<LineRow>& table, const Layout& layout, std::size_t k)
{
    const Transcript& t = c.transcripts[k];
    const std::size_t placed = layout.placed[k];
    const std::string& name = t.name;
    if (t.crlf)
        c.notes.push_back(name + ": lines end in CRLF (a text-mode stream); compared on content");
    if (!t.ends_with_newline)
        c.notes.push_back(name + ": no newline at end of file");
    if (mostly_off_table(t, placed)) {
        OutOfOrder moved = out_of_order(table, layout, t, k);
        if ((placed + moved.lines) * 2 >= t.lines.size()) {
            const LineRow& row = table[moved.first_row];
            c.warnings.push_back(name + ": most lines are the probe's but out of order: " +
                                 std::to_string(moved.lines) + " of " + std::to_string(t.lines.size()) +
                                 (moved.lines == 1 ? " lines is" : " lines are") + " out of place; the first, line " +
                                 std::to_string(moved.first_line + 1) + ", belongs on row " +
                                 std::to_string(row.run_order) + " ('" + std::string(row.label) + "')");
        } else {
            c.warnings.push_back(name + ": most lines (" + std::to_string(t.lines.size() - placed) + " of " +
                                 std::to_string(t.lines.size()) + ") are not lines of the probe's transcript");
        }
    } else if (placed > 0 && layout.last_row[k] + 1 < static_cast<int>(table.size())) {
        const LineRow& missing = table[static_cast<std::size_t>(layout.last_row[k]) + 1];
        c.warnings.push_back(name + ": stops before row " + std::to_string(missing.run_order) + " (" +
                             group_name(missing.group) + ", '" + std::string(missing.label) + "'): cut short?");
    }
}

}  // namespace

void diagnose_repeats(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    const std::size_t n = c.size();
    // A stray line with a table row's label repeats that row; say so rather than keep one silently
    // (the first few in full, then how many more, for an input that repeats the whole transcript).
    constexpr std::size_t kRepeatsNamed = 8;
    std::vector<std::size_t> repeats_of(n, 0);
    // One repeat per library and row, its last line: an input that repeats the transcript has a repeat
    // for nearly every line, and a list of them all would be half the size of the input again.
    // Per library, once it has one: per table row, its repeat's index in c.repeats, or kNoRepeat.
    constexpr std::uint32_t kNoRepeat = 0xffffffffu;
    std::vector<std::vector<std::uint32_t>> repeat_at(n);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        const Row& row = c.rows[r];
        // Label ids below the table's count are the table's labels.
        const LabelId id = layout.id_of_row[r];
        if (row.line || row.group == Group::Other || id >= layout.table_labels())
            continue;
        const std::size_t first_with_label = *layout.rows_of_label(id).first;
        for (auto [k, extra] : row.cells) {
            const int index = repeated_row(table, layout, first_with_label, k, c.transcripts[k].lines[extra]);
            if (index == kNoRow)
                continue;
            const int run_order = table[static_cast<std::size_t>(index)].run_order;
            const auto placed = static_cast<std::uint32_t>(layout.line_at[static_cast<std::size_t>(index)][k]);
            if (row.group == Group::Classification) {
                if (repeat_at[k].empty())
                    repeat_at[k].assign(table.size(), kNoRepeat);
                std::uint32_t& at = repeat_at[k][static_cast<std::size_t>(index)];
                if (at == kNoRepeat) {
                    at = static_cast<std::uint32_t>(c.repeats.size());
                    c.repeats.push_back({k, run_order, placed, extra});
                } else {
                    c.repeats[at].extra_line = extra;
                }
            }
            if (++repeats_of[k] > kRepeatsNamed)
                continue;
            c.warnings.push_back(c.transcripts[k].name + ": row " + std::to_string(run_order) + " ('" + std::string(row.label()) +
                                 "') written twice, at lines " + std::to_string(placed + 1) + " and " +
                                 std::to_string(extra + 1) + ": [" + std::string(c.transcripts[k].lines[placed]) + "] and [" +
                                 std::string(c.transcripts[k].lines[extra]) + "]");
        }
    }
    for (std::size_t k = 0; k < n; ++k)
        if (repeats_of[k] > kRepeatsNamed)
            c.warnings.push_back(c.transcripts[k].name + ": " + std::to_string(repeats_of[k] - kRepeatsNamed) +
                                 (repeats_of[k] - kRepeatsNamed == 1 ? " more line repeats" : " more lines repeat") +
                                 " a row already written");
}

void diagnose_placement(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    for (std::size_t k = 0; k < c.size(); ++k)
        diagnose_input(c, table, layout, k);
}

}  // namespace libc_compare
