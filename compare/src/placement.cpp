// Places each input's lines on their rows of the line table (the longest common run of labels,
// twins settled by their fixed text) and lays the lines that match no row out between them.
#include "placement.h"

#include "align.h"
#include "freed_memory.h"
#include "labels.h"
#include "probe.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace libc_compare {

bool matches_fixed_text(const LineRow& row, std::string_view line)
{
    const Verdict& v = row.posix;
    if (v.standard != Standard::Fixed || v.pattern)
        return false;
    std::size_t hole = v.expected.find("{i");
    if (hole == std::string::npos)
        return line == v.expected;
    std::size_t after = v.expected.find('}', hole) + 1;
    std::string_view head = std::string_view(v.expected).substr(0, hole);
    std::string_view tail = std::string_view(v.expected).substr(after);
    return line.size() >= head.size() + tail.size() && line.substr(0, head.size()) == head &&
           line.substr(line.size() - tail.size()) == tail;
}

namespace {

// A line's label id: a table label's is the one the table was generated with (LineRow::label_id), which
// classify_line() gives; a line that starts with none has its own label (the whole line, or for the
// extended probe its text before " => "), which cannot equal any table label (it would start with it),
// numbered after the table's as they first appear. Keys view the transcripts' lines, which outlive them.
using Ids = std::unordered_map<std::string_view, LabelId, LineHash>;

// The rows of one run of table rows that share a label ("twins": one label, different calls),
// [first, last), around table row `row`.
std::pair<std::size_t, std::size_t> twin_run(const std::vector<LineRow>& table, std::size_t row)
{
    auto twins = [&](std::size_t a, std::size_t b) {
        return table[a].label == table[b].label && table[a].group == table[b].group;
    };
    std::size_t first = row, last = row + 1;
    while (first > 0 && twins(first - 1, row))
        --first;
    while (last < table.size() && twins(last, row))
        ++last;
    return {first, last};
}

// Lines matched to a run of twin rows go, in order, to the rows whose fixed text they match;
// where that does not decide, to the earliest rows. A line may skip a row to reach the twin it
// matches: a transcript without the first call's line that writes the second call's line twice
// has the second row written twice and the first row empty, not the first row violated.
// How the first input with lines on a run of twins settled them: the choice depends on the lines'
// texts alone, so an input with the same lines there (most, among near copies) takes it as it is.
struct SettledRun {
    bool known = false;
    std::vector<std::string_view> lines;  // views into that input's buffer
    std::vector<std::size_t> rows;        // per line: its row, or kRepeat
};

constexpr std::size_t kRepeat = static_cast<std::size_t>(-1);  // left off the table, as a repeat

// `twins` is Layout::twins; `settled` is per table row, by the first row of a run.
void settle_twins(const std::vector<LineRow>& table, const std::vector<std::pair<std::size_t, std::size_t>>& twins,
                  const Transcript& t, std::vector<int>& row_of_line,
                  const std::vector<std::pair<std::size_t, std::size_t>>& pairs, std::vector<SettledRun>& settled)
{
    std::size_t p = 0;
    std::vector<std::size_t> lines;
    while (p < pairs.size()) {
        // Plain variables, not a structured binding: the lambdas below capture them (clang 14 cannot).
        const std::pair<std::size_t, std::size_t> run = twins[pairs[p].first];
        const std::size_t run_start = run.first, run_end = run.second;
        if (run_end - run_start == 1) {  // most rows: no twin, the one line matched to it stays
            ++p;
            continue;
        }
        lines.clear();
        while (p < pairs.size() && pairs[p].first < run_end)
            lines.push_back(pairs[p++].second);
        SettledRun& before = settled[run_start];
        if (before.known && before.lines.size() == lines.size() &&
            std::equal(lines.begin(), lines.end(), before.lines.begin(),
                       [&](std::size_t line, std::string_view seen) { return t.lines[line] == seen; })) {
            for (std::size_t k = 0; k < lines.size(); ++k)
                row_of_line[lines[k]] = before.rows[k] == kRepeat ? kNoRow : static_cast<int>(before.rows[k]);
            continue;
        }
        // fits[l][r]: line l matches the fixed text of the run's row r.
        std::vector<std::vector<bool>> fits(lines.size(), std::vector<bool>(run_end - run_start));
        for (std::size_t l = 0; l < lines.size(); ++l)
            for (std::size_t r = run_start; r < run_end; ++r)
                fits[l][r - run_start] = matches_fixed_text(table[r], t.lines[lines[l]]);

        // Runs are two or three rows long: try every order-keeping choice of a row or kRepeat for
        // each line. A line is a repeat only where it matches a row that an earlier line holds and
        // matches. Best: the most lines on rows they match; then the earlier lines matching (the
        // line that skips a row wins over the one after it); then the most lines on the table, so
        // that a wrong answer stays on its own row; then the earliest rows.
        struct Score {
            std::size_t matched = 0;
            std::vector<bool> matched_by_line;
            std::size_t placed = 0;
            bool operator>(const Score& o) const
            {
                if (matched != o.matched)
                    return matched > o.matched;
                if (matched_by_line != o.matched_by_line)
                    return matched_by_line > o.matched_by_line;
                return placed > o.placed;
            }
        };
        std::vector<std::size_t> best, choice;
        std::optional<Score> best_score;
        auto score_of = [&] {
            Score s;
            for (std::size_t l = 0; l < choice.size(); ++l) {
                const bool matched = choice[l] != kRepeat && fits[l][choice[l] - run_start];
                s.matched += matched;
                s.matched_by_line.push_back(matched);
                s.placed += choice[l] != kRepeat;
            }
            return s;
        };
        auto repeats_a_match = [&](std::size_t l) {
            for (std::size_t e = 0; e < l; ++e)
                if (choice[e] != kRepeat && fits[e][choice[e] - run_start] && fits[l][choice[e] - run_start])
                    return true;
            return false;
        };
        auto search = [&](auto&& self, std::size_t next_row) -> void {
            const std::size_t l = choice.size();
            if (l == lines.size()) {
                Score s = score_of();
                if (!best_score || s > *best_score) {
                    best_score = std::move(s);
                    best = choice;
                }
                return;
            }
            for (std::size_t r = next_row; r < run_end; ++r) {
                choice.push_back(r);
                self(self, r + 1);
                choice.pop_back();
            }
            if (repeats_a_match(l)) {
                choice.push_back(kRepeat);
                self(self, next_row);
                choice.pop_back();
            }
        };
        search(search, run_start);
        if (!best_score)
            continue;  // cannot happen: the rows the match chose are one order-keeping choice
        for (std::size_t k = 0; k < lines.size(); ++k)
            row_of_line[lines[k]] = best[k] == kRepeat ? kNoRow : static_cast<int>(best[k]);
        if (!before.known) {
            before.known = true;
            for (std::size_t line : lines)
                before.lines.push_back(t.lines[line]);
            before.rows = best;
        }
    }
}

}  // namespace

// The table row a stray line repeats, given the first row with its label: of those rows (one, or
// a run of twins), the one input k wrote whose fixed text the line matches; else, where k wrote
// all of them, the first. kNoRow otherwise: a line that may belong on a twin k left empty is out
// of place, not repeated.
int repeated_row(const std::vector<LineRow>& table, const Layout& layout, std::size_t first_with_label, std::size_t k,
                 std::string_view line)
{
    const auto [run_start, run_end] = layout.twins[first_with_label];
    bool all_written = true;
    for (std::size_t r = run_start; r < run_end; ++r) {
        if (layout.line_at[r][k] < 0)
            all_written = false;
        else if (matches_fixed_text(table[r], line))
            return static_cast<int>(r);
    }
    return all_written ? static_cast<int>(run_start) : kNoRow;
}

namespace {

// How many distinct lines place() remembers the label ids of: a long input repeats its lines, and many
// inputs each other's, and looking a line up costs a fraction of classifying it again; bounded, so that
// inputs of distinct lines do not hold an entry a line. Only where the inputs hold more lines than
// kRecurringAfter transcripts' worth: on a pair nearly every line is new, and remembering it costs more
// than it saves.
constexpr std::size_t kLinesRemembered = 16384;
constexpr std::size_t kRecurringAfter = 4;

struct Placement {
    std::vector<LabelId> ids;      // per line
    std::vector<int> row_of_line;  // per line: table row index, or kNoRow
};

// An input placed before, whose lines' label ids the next inputs take where their lines are the same.
struct Placed {
    const Transcript* transcript = nullptr;
    const std::vector<LabelId>* ids = nullptr;
};

// Each line's label id. Most inputs are near copies of the first: a line equal to the earlier input's
// line where this one stands (or the line before or after it, past a line missing or added) has its
// id, without classifying the line and looking its label up again; else a line seen before (where
// `remember` says lines recur) has the id it had then.
std::vector<LabelId> label_ids(Layout& layout, const Transcript& t, Ids& ids, Ids& seen_lines, bool remember,
                               Probe probe, const Placed& earlier)
{
    std::vector<LabelId> out;
    out.reserve(t.lines.size());
    const std::size_t known = earlier.transcript ? earlier.transcript->lines.size() : 0;
    std::size_t next = 0;  // the earlier input's line this one is expected to equal
    for (std::string_view line : t.lines) {
        std::size_t same = known;
        for (std::size_t at : {next, next + 1, next - 1})  // next - 1 wraps past `known` when next is 0
            if (at < known && earlier.transcript->lines[at] == line) {
                same = at;
                break;
            }
        if (same < known) {
            out.push_back((*earlier.ids)[same]);
            next = same + 1;
            continue;
        }
        ++next;
        if (auto seen = seen_lines.find(line); seen != seen_lines.end()) {
            out.push_back(seen->second);
            continue;
        }
        const LineShape shape = classify_line(line, probe);
        LabelId id = shape.label_id;
        if (id == kNoTableLabel) {
            auto [it, fresh] = ids.try_emplace(shape.label, static_cast<LabelId>(layout.label_of_id.size()));
            if (fresh) {
                layout.group_of_id.push_back(shape.group);
                layout.label_of_id.push_back(shape.label);
            }
            id = it->second;
        }
        out.push_back(id);
        if (remember && seen_lines.size() < kLinesRemembered)
            seen_lines.emplace(line, id);
    }
    return out;
}

Placement place(const std::vector<LineRow>& table, Layout& layout, const Transcript& t, Ids& ids, Ids& seen_lines,
                bool remember, Probe probe, const Placed& earlier, std::vector<SettledRun>& settled)
{
    Placement p;
    p.ids = label_ids(layout, t, ids, seen_lines, remember, probe, earlier);
    p.row_of_line.assign(t.lines.size(), kNoRow);
    const std::vector<LabelId>& table_ids = layout.table_ids;
    auto pairs = common_subsequence(table_ids, p.ids);
    // Any longest match will do for which rows are matched, but each goes to its earliest line:
    // an input that repeats the transcript keeps the first copy on the table, the rest as strays.
    std::size_t from = 0;
    for (auto& [row, line] : pairs) {
        while (p.ids[from] != table_ids[row])
            ++from;
        line = from++;
    }
    for (auto [row, line] : pairs)
        p.row_of_line[line] = static_cast<int>(row);
    settle_twins(table, layout.twins, t, p.row_of_line, pairs, settled);
    return p;
}

}  // namespace

bool mostly_off_table(const Transcript& t, std::size_t placed)
{
    return !t.lines.empty() && placed * 2 < t.lines.size();
}

Layout place_lines(Comparison& c, const std::vector<LineRow>& table)
{
    const std::size_t n = c.size();
    Layout layout;
    Ids ids, seen_lines;  // a line's own label -> its id; a whole line -> its label's id
    std::size_t lines = 0;
    for (const Transcript& t : c.transcripts)
        lines += t.lines.size();
    const bool remember = lines > kRecurringAfter * table.size();
    // The table's labels take the ids it was generated with, in the order they first appear: nothing
    // to look up.
    layout.group_of_id.reserve(table.size());
    layout.label_of_id.reserve(table.size());
    layout.table_ids.reserve(table.size());
    for (const LineRow& row : table) {
        if (row.label_id == layout.label_of_id.size()) {
            layout.group_of_id.push_back(row.group);
            layout.label_of_id.push_back(row.label);
        }
        layout.table_ids.push_back(row.label_id);
    }
    const std::size_t table_labels = layout.label_of_id.size();
    layout.twins.reserve(table.size());
    for (std::size_t r = 0; r < table.size(); ++r)
        layout.twins.push_back(twin_run(table, r));
    // Counted, then filled: each label's rows are a range of one vector.
    layout.label_rows_start.assign(table_labels + 1, 0);
    for (LabelId id : layout.table_ids)
        ++layout.label_rows_start[id + 1];
    for (std::size_t id = 0; id < table_labels; ++id)
        layout.label_rows_start[id + 1] += layout.label_rows_start[id];
    layout.label_rows.resize(table.size());
    {
        std::vector<std::uint32_t> next(layout.label_rows_start.begin(), layout.label_rows_start.end() - 1);
        for (std::size_t r = 0; r < table.size(); ++r)
            layout.label_rows[next[layout.table_ids[r]]++] = static_cast<std::uint32_t>(r);
    }

    // Every input's lines on table rows; the rest, by gap, kept per input so that memory follows
    // the lines, not inputs times gaps.
    layout.strays.resize(n);
    layout.line_at.assign(table.size(), std::vector<int>(n, -1));
    layout.placed.assign(n, 0);
    layout.last_row.assign(n, -1);
    layout.whole.assign(n, false);
    c.ends_at.assign(n, static_cast<int>(table.size()));
    std::vector<LabelId> first_ids;  // the first input's, which the others are most alike
    std::vector<SettledRun> settled(table.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Transcript& t = c.transcripts[k];
        Placement p = place(table, layout, t, ids, seen_lines, remember, c.probe,
                            k ? Placed{&c.transcripts[0], &first_ids} : Placed{}, settled);
        if (k == 0)
            first_ids = p.ids;
        // Reserved to the count: on a long input nearly every line is a stray.
        InputStrays& strays = layout.strays[k];
        strays.ids.reserve(static_cast<std::size_t>(std::count(p.row_of_line.begin(), p.row_of_line.end(), kNoRow)));
        std::size_t gap = 0, placed = 0;
        bool in_run = false;  // the line before was a stray too
        for (std::size_t line = 0; line < t.lines.size(); ++line) {
            int row = p.row_of_line[line];
            if (row == kNoRow) {
                if (!in_run)
                    strays.runs.push_back({static_cast<std::uint32_t>(gap), static_cast<std::uint32_t>(line),
                                           static_cast<std::uint32_t>(strays.ids.size())});
                in_run = true;
                strays.ids.push_back(p.ids[line]);
                continue;
            }
            in_run = false;
            layout.line_at[static_cast<std::size_t>(row)][k] = static_cast<int>(line);
            gap = static_cast<std::size_t>(row) + 1;
            layout.last_row[k] = row;
            ++placed;
        }
        layout.placed[k] = placed;
        layout.whole[k] = placed * 2 >= table.size();
        // A transcript that reaches no row of the table has nothing in it judged; one cut short
        // ends before the row after its last.
        if (placed == 0)
            c.ends_at[k] = 0;
        else if (!mostly_off_table(t, placed) && layout.last_row[k] + 1 < static_cast<int>(table.size()))
            c.ends_at[k] = table[static_cast<std::size_t>(layout.last_row[k]) + 1].run_order - 1;
    }
    return layout;
}

// How many aligned rows are made into rows between returning their freed memory: 1.3 MB of them.
constexpr std::size_t kRowsBetweenReturns = 65536;

void lay_out_rows(Comparison& c, const std::vector<LineRow>& table, Layout& layout)
{
    const std::size_t n = c.size();
    const std::size_t gaps = table.size() + 1;
    // Each gap's stray lines aligned first, so that the rows are counted before they are made: a
    // long input has a row for nearly every line, and a vector grown by doubling would hold up to
    // twice that while it moves.
    // Only the gaps with stray lines, in gap order: most gaps of most inputs have none, and a deque
    // costs two allocations even empty.
    struct AlignedGap {
        std::size_t gap;
        SparseRows rows;             // its rows' cells, as line indices
        std::vector<LabelId> ids;    // its rows' label ids
    };
    std::vector<AlignedGap> aligned;
    std::size_t stray_rows = 0;
    return_freed_memory();  // the placement's working memory, before the alignment needs its own
    {
        std::vector<std::size_t> next_run(n, 0);  // per input: its next run of strays
        // Only the inputs with stray lines in a gap are aligned: with many inputs most have none there,
        // and an input without lines leaves the alignment of the others as it was.
        std::vector<std::uint32_t> present;  // those inputs, in order
        std::vector<LabelSpan> gap_ids;      // per input present: its strays' label ids in the gap
        std::vector<const InputStrays::Run*> runs;  // per input present: its run of strays there
        for (std::size_t g = 0; g < gaps; ++g) {
            present.clear();
            gap_ids.clear();
            runs.clear();
            for (std::size_t k = 0; k < n; ++k) {
                const InputStrays& strays = layout.strays[k];
                const std::size_t r = next_run[k];
                if (r < strays.runs.size() && strays.runs[r].gap == g) {
                    present.push_back(static_cast<std::uint32_t>(k));
                    gap_ids.push_back(strays.run_ids(r));
                    runs.push_back(&strays.runs[r]);
                    ++next_run[k];
                }
            }
            if (present.empty())
                continue;
            AlignedGap& gap = aligned.emplace_back();
            gap.gap = g;
            gap.rows = align_sparse(gap_ids, gap.ids);
            for (SparseRow& sparse : gap.rows)
                for (auto& [input, index] : sparse) {
                    const std::uint32_t p = input;
                    input = present[p];
                    index += runs[p]->first_line;
                }
            stray_rows += gap.rows.size();
        }
    }
    // The rows hold the strays' lines now; their memory goes back before the rows take theirs.
    std::vector<InputStrays>().swap(layout.strays);
    return_freed_memory();  // the strays and the alignment's working memory, before the rows grow
    c.labels = std::make_shared<const std::vector<std::string_view>>(std::move(layout.label_of_id));
    c.rows.reserve(table.size() + stray_rows);  // the most rows there can be
    layout.id_of_row.reserve(table.size() + stray_rows);
    layout.row_of_table_row.assign(table.size(), -1);
    std::size_t next_gap = 0;
    for (std::size_t g = 0; g < gaps; ++g) {
        if (next_gap < aligned.size() && aligned[next_gap].gap == g) {
            AlignedGap& gap = aligned[next_gap++];
            // Taken from the front, so that the aligned rows go back to the allocator as the rows are made,
            // and from there to the system every so many rows: the rows' block never reuses them.
            for (std::size_t r = 0; !gap.rows.empty(); ++r) {
                const LabelId id = gap.ids[r];
                Row& row = c.rows.emplace_back((*c.labels)[id], layout.group_of_id[id]);
                row.cells = Cells::sparse(gap.rows.front());
                gap.rows.pop_front();
                layout.id_of_row.push_back(id);
                if (r % kRowsBetweenReturns == kRowsBetweenReturns - 1)
                    return_freed_memory();
            }
            SparseRows().swap(gap.rows);
            std::vector<LabelId>().swap(gap.ids);
        }
        if (g == table.size())
            break;

        const LineRow& line = table[g];
        // A row no library wrote a line for is judged still where a transcript that holds most of
        // the table goes on after it (a fixed line left out is a violation, even by every library,
        // and by one transcript judged alone); a fragment of a few lines is judged on its own rows.
        bool reached = false;
        for (std::size_t k = 0; k < n; ++k)
            reached = reached || layout.line_at[g][k] >= 0 || (line.run_order <= c.ends_at[k] && layout.whole[k]);
        if (!reached)
            continue;
        // Its cells come later, from line_at itself (give_table_rows_cells), so that they are not held twice.
        layout.row_of_table_row[g] = static_cast<int>(c.rows.size());
        c.rows.emplace_back(line);
        layout.id_of_row.push_back(layout.table_ids[g]);
    }
}

void give_table_rows_cells(Comparison& c, Layout& layout)
{
    for (std::size_t g = 0; g < layout.line_at.size(); ++g) {
        if (layout.row_of_table_row[g] >= 0)
            c.rows[static_cast<std::size_t>(layout.row_of_table_row[g])].cells = Cells::dense(layout.line_at[g]);
        std::vector<int>().swap(layout.line_at[g]);
    }
    std::vector<std::vector<int>>().swap(layout.line_at);
}

}  // namespace libc_compare
