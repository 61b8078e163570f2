// Builds the comparison: places each line on its row of the line table, aligns the lines that
// match no row, and judges every library's answer on every row.
#include "comparison.h"

#include "align.h"
#include "probe.h"
#include "record_marks.h"
#include "text_encoding.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

namespace libc_compare {

namespace {

constexpr int kNoRow = -1;

// A line's key is its label: a table label, or for a line that starts with none, the whole
// line, which then cannot equal any table label (it would start with it). Keys view the
// table's labels and the transcripts' lines, which outlive them.
using Ids = std::unordered_map<std::string_view, LabelId>;

// Whether a line is the fixed text of a row, with any earlier-cell placeholder taken as a wildcard.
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
void settle_twins(const std::vector<LineRow>& table, const Transcript& t, std::vector<int>& row_of_line,
                  const std::vector<std::pair<std::size_t, std::size_t>>& pairs)
{
    constexpr std::size_t kRepeat = static_cast<std::size_t>(-1);  // left off the table, as a repeat
    std::size_t p = 0;
    while (p < pairs.size()) {
        // Plain variables, not a structured binding: the lambdas below capture them (clang 14 cannot).
        const std::pair<std::size_t, std::size_t> run = twin_run(table, pairs[p].first);
        const std::size_t run_start = run.first, run_end = run.second;
        std::vector<std::size_t> lines;
        while (p < pairs.size() && pairs[p].first < run_end)
            lines.push_back(pairs[p++].second);
        if (run_end - run_start == 1)
            continue;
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
    }
}

// The table row a stray line repeats, given the first row with its label: of those rows (one, or
// a run of twins), the one input k wrote whose fixed text the line matches; else, where k wrote
// all of them, the first. kNoRow otherwise: a line that may belong on a twin k left empty is out
// of place, not repeated.
int repeated_row(const std::vector<LineRow>& table, std::size_t first_with_label,
                 const std::vector<std::vector<int>>& line_at, std::size_t k, std::string_view line)
{
    const auto [run_start, run_end] = twin_run(table, first_with_label);
    bool all_written = true;
    for (std::size_t r = run_start; r < run_end; ++r) {
        if (line_at[r][k] < 0)
            all_written = false;
        else if (matches_fixed_text(table[r], line))
            return static_cast<int>(r);
    }
    return all_written ? static_cast<int>(run_start) : kNoRow;
}

struct Placement {
    std::vector<LabelId> ids;      // per line
    std::vector<int> row_of_line;  // per line: table row index, or kNoRow
};

Placement place(const std::vector<LineRow>& table, const std::vector<LabelId>& table_ids, const Transcript& t,
                Ids& ids, Probe probe)
{
    Placement p;
    p.ids.reserve(t.lines.size());
    for (const std::string& line : t.lines) {
        LineShape shape = classify_line(line, probe);
        auto [it, fresh] = ids.try_emplace(shape.label, static_cast<LabelId>(ids.size()));
        (void)fresh;
        p.ids.push_back(it->second);
    }
    p.row_of_line.assign(t.lines.size(), kNoRow);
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
    settle_twins(table, t, p.row_of_line, pairs);
    return p;
}

// Lines of an input left off the table that have the label of a row the input left empty: the
// probe's own lines, out of run order.
struct OutOfOrder {
    std::size_t lines = 0;
    std::size_t first_line = 0, first_row = 0;  // the first such line and the row it belongs on
};

OutOfOrder out_of_order(const std::vector<LineRow>& table, const std::vector<std::vector<std::size_t>>& rows_of_label,
                        const Transcript& t, const Placement& p, const std::vector<std::vector<int>>& line_at,
                        std::size_t k)
{
    OutOfOrder out;
    std::vector<bool> claimed(table.size(), false);
    for (std::size_t line = 0; line < t.lines.size(); ++line) {
        if (p.row_of_line[line] != kNoRow || p.ids[line] >= rows_of_label.size())
            continue;
        // Of the empty rows with its label, the one whose fixed text it matches, else the first.
        std::optional<std::size_t> row;
        for (std::size_t r : rows_of_label[p.ids[line]]) {
            if (line_at[r][k] >= 0 || claimed[r])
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

std::string_view content(const std::optional<std::string_view>& v)
{
    return v ? *v : std::string_view();
}

}  // namespace

bool Row::any_violation() const
{
    return std::find(judgements.begin(), judgements.end(), Judgement::Violates) != judgements.end();
}

bool Row::any_finding() const
{
    for (std::size_t k = 0; k < judgements.size(); ++k)
        if (judgements[k] == Judgement::Departs || judgements[k] == Judgement::Absent ||
            finding(k) != CallFinding::None)
            return true;
    return false;
}

const std::string* Comparison::value(const Row& row, std::size_t k) const
{
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), std::make_pair(static_cast<std::uint32_t>(k), 0u));
    if (it == row.cells.end() || it->first != k)
        return nullptr;
    return &transcripts[k].lines[it->second];
}

const UnstableLine* Comparison::unstable(const Row& row, std::size_t k) const
{
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), std::make_pair(static_cast<std::uint32_t>(k), 0u));
    if (it == row.cells.end() || it->first != k)
        return nullptr;
    return unstable_line(transcripts[k], it->second);
}

const std::string* Comparison::expected(const Row& row, std::size_t k) const
{
    const Verdict* v = row.verdict(options.reading);
    if (v && v->pattern)
        return v->expected.empty() ? nullptr : row.expected.empty() ? &v->expected : &row.expected[k];
    if (!v || v->standard != Standard::Fixed)
        return nullptr;
    return row.expected.empty() ? &v->expected : &row.expected[k];
}

std::size_t Comparison::differing_rows() const
{
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.differs; }));
}

std::size_t Comparison::violations() const
{
    std::size_t n = 0;
    for (const LibrarySummary& s : summary)
        n += s.violations;
    return n;
}

const Row* Comparison::table_row(int run_order) const
{
    for (const Row& row : rows)
        if (row.line && row.line->run_order == run_order)
            return &row;
    return nullptr;
}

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
    const Probe probe = c.probe;
    const std::vector<LineRow>& table = line_table(probe);
    c.annex_f.assign(n, false);
    for (const std::string& name : c.options.annex_f) {
        std::size_t k = 0;
        while (k < n && c.transcripts[k].name != name)
            ++k;
        if (k == n)
            throw InputError("--annex-f " + escape_visible(name) + ": no such column");
        c.annex_f[k] = true;
    }
    // The extended probe's expectations, parsed once, and each target's facts.
    std::vector<std::optional<ExpectedPattern>> patterns(probe == Probe::Extended ? table.size() : 0);
    for (std::size_t r = 0; r < patterns.size(); ++r)
        if (const Verdict& v = table[r].verdict(options.reading); !v.expected.empty())
            patterns[r] = parse_pattern(v.expected);
    std::vector<Facts> facts(probe == Probe::Extended ? n : 0);
    for (std::size_t k = 0; k < facts.size(); ++k)
        facts[k] = facts_of(c.transcripts[k]);
    std::vector<std::string> own(n);  // the file the link took most of each library's routines from
    for (std::size_t k = 0; k < n; ++k)
        own[k] = own_source(c.transcripts[k]);

    Ids ids;
    std::vector<LabelId> table_ids;
    for (const LineRow& row : table) {
        auto [it, fresh] = ids.try_emplace(row.label, static_cast<LabelId>(ids.size()));
        (void)fresh;
        table_ids.push_back(it->second);
    }
    std::vector<std::vector<std::size_t>> rows_of_label(ids.size());  // table label id -> its rows
    for (std::size_t r = 0; r < table.size(); ++r)
        rows_of_label[table_ids[r]].push_back(r);

    // Every input's lines on table rows; the rest, by gap (the number of table rows before them),
    // kept per input so that memory follows the lines, not inputs times gaps.
    const std::size_t gaps = table.size() + 1;
    struct Stray {
        std::uint32_t gap;
        LabelId id;
        std::uint32_t line;
    };
    std::vector<std::vector<Stray>> strays(n);
    std::vector<bool> gap_has_strays(gaps, false);
    std::vector<std::vector<int>> line_at(table.size(), std::vector<int>(n, -1));
    std::vector<int> last_row(n, -1);
    c.ends_at.assign(n, static_cast<int>(table.size()));
    std::vector<bool> whole(n, false);  // holds most of the table's rows
    for (std::size_t k = 0; k < n; ++k) {
        const Transcript& t = c.transcripts[k];
        Placement p = place(table, table_ids, t, ids, probe);
        std::size_t gap = 0, placed = 0;
        for (std::size_t line = 0; line < t.lines.size(); ++line) {
            int row = p.row_of_line[line];
            if (row == kNoRow) {
                strays[k].push_back({static_cast<std::uint32_t>(gap), p.ids[line], static_cast<std::uint32_t>(line)});
                gap_has_strays[gap] = true;
                continue;
            }
            line_at[static_cast<std::size_t>(row)][k] = static_cast<int>(line);
            gap = static_cast<std::size_t>(row) + 1;
            last_row[k] = row;
            ++placed;
        }
        if (placed == 0)
            c.ends_at[k] = 0;  // no row of the table: nothing in it is judged
        whole[k] = placed * 2 >= table.size();
        const std::string name = t.name;
        if (t.crlf)
            c.notes.push_back(name + ": lines end in CRLF (a text-mode stream); compared on content");
        if (!t.ends_with_newline)
            c.notes.push_back(name + ": no newline at end of file");
        if (!t.lines.empty() && placed * 2 < t.lines.size()) {
            OutOfOrder moved = out_of_order(table, rows_of_label, t, p, line_at, k);
            if ((placed + moved.lines) * 2 >= t.lines.size()) {
                const LineRow& row = table[moved.first_row];
                c.warnings.push_back(name + ": most lines are the probe's but out of order: " +
                                     std::to_string(moved.lines) + " of " + std::to_string(t.lines.size()) +
                                     (moved.lines == 1 ? " lines is" : " lines are") + " out of place; the first, line " +
                                     std::to_string(moved.first_line + 1) + ", belongs on row " +
                                     std::to_string(row.run_order) + " ('" + row.label + "')");
            } else {
                c.warnings.push_back(name + ": most lines (" + std::to_string(t.lines.size() - placed) + " of " +
                                     std::to_string(t.lines.size()) + ") are not lines of the probe's transcript");
            }
        } else if (placed > 0 && last_row[k] + 1 < static_cast<int>(table.size())) {
            const LineRow& missing = table[static_cast<std::size_t>(last_row[k]) + 1];
            c.ends_at[k] = missing.run_order - 1;
            c.warnings.push_back(name + ": stops before row " + std::to_string(missing.run_order) + " (" +
                                 group_name(missing.group) + ", '" + missing.label + "'): cut short?");
        }
    }

    // Cells the probe's own code sets, and the conforming run's values, stand in for what a
    // library did not show.
    std::vector<std::optional<long long>> i_shown(n);
    std::optional<long long> i_conforming;
    std::size_t stray_lines = 0;
    for (const auto& input_strays : strays)
        stray_lines += input_strays.size();
    c.rows.reserve(table.size() + stray_lines);  // the most rows there can be
    std::vector<std::size_t> next_stray(n, 0);
    for (std::size_t g = 0; g < gaps; ++g) {
        if (gap_has_strays[g]) {
            std::vector<std::vector<LabelId>> gap_ids(n);
            std::vector<std::size_t> first_stray(next_stray);
            for (std::size_t k = 0; k < n; ++k)
                while (next_stray[k] < strays[k].size() && strays[k][next_stray[k]].gap == g)
                    gap_ids[k].push_back(strays[k][next_stray[k]++].id);
            for (SparseRow& sparse : align_sparse(gap_ids)) {
                Row row;
                for (auto& [k, index] : sparse)
                    index = strays[k][first_stray[k] + index].line;
                row.cells = std::move(sparse);
                LineShape shape = classify_line(c.transcripts[row.cells.front().first].lines[row.cells.front().second],
                                                probe);
                row.group = shape.group;
                row.label = std::string(shape.label);
                row.raw_differs = row.cells.size() < n;
                for (std::size_t m = 1; m < row.cells.size() && !row.raw_differs; ++m)
                    row.raw_differs = *c.value(row, row.cells[m].first) != *c.value(row, row.cells[0].first);
                row.differs = row.raw_differs;
                c.rows.push_back(std::move(row));
            }
        }
        if (g == table.size())
            break;

        const LineRow& line = table[g];
        // A row no library wrote a line for is judged still where a transcript that holds most of
        // the table goes on after it (a fixed line left out is a violation, even by every library,
        // and by one transcript judged alone); a fragment of a few lines is judged on its own rows.
        bool reached = false;
        for (std::size_t k = 0; k < n; ++k)
            reached = reached || line_at[g][k] >= 0 || (line.run_order <= c.ends_at[k] && whole[k]);
        if (std::optional<long long> set = set_by_call(line)) {
            std::fill(i_shown.begin(), i_shown.end(), set);
            i_conforming = set;
        }
        if (!reached)
            continue;
        Row row;
        row.group = line.group;
        row.label = line.label;
        row.line = &line;
        for (std::size_t k = 0; k < n; ++k)
            if (line_at[g][k] >= 0)
                row.cells.emplace_back(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(line_at[g][k]));
        const Verdict& verdict = line.verdict(options.reading);
        const bool dependent = depends_on_earlier_cell(verdict) || depends_on_int_width(verdict);
        row.judgements.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            if (std::string from = borrowed_sources(c.transcripts[k], own[k], routines_called(line.call, c.transcripts[k]));
                !from.empty()) {
                row.borrowed.resize(n);
                row.borrowed[k] = std::move(from);
            }
        if (probe == Probe::Extended) {
            // A line the library did not write is no judgement of it: a crash or a lost rest of the run
            // is counted as that, not as a violation per line.
            const std::optional<ExpectedPattern>& pattern = patterns[g];
            const bool per_target = pattern && has_conditions(*pattern);
            row.findings.resize(n);
            for (std::size_t k = 0; k < n; ++k) {
                if (per_target)
                    row.expected.push_back(applicable_expectation(*pattern, facts[k]));
                const std::string* v = c.value(row, k);
                if (!v)
                    continue;
                row.judgements[k] = judge_extended(line, verdict, pattern, *v, facts[k], c.annex_f[k]);
                row.findings[k] = call_finding(result_after_separator(*v, line.label.size(), line.separator));
            }
        }
        for (std::size_t k = 0; k < n && probe == Probe::First; ++k) {
            const std::string* v = c.value(row, k);
            std::optional<std::string_view> shown = v ? std::optional<std::string_view>(*v) : std::nullopt;
            const int int_bits = c.transcripts[k].int_bits;
            std::string expected = expected_line(verdict, i_shown[k].value_or(i_conforming.value_or(0)), int_bits);
            // A row after the end of a transcript cut short is missing there, not violated.
            row.judgements[k] = !shown && line.run_order > c.ends_at[k] ? Judgement::None
                                                                       : judge(verdict, shown, expected);
            if (dependent)
                row.expected.push_back(std::move(expected));
            i_shown[k] = shown ? shown_i(line, *shown, int_bits) : std::nullopt;
        }
        if (verdict.standard == Standard::Fixed && probe == Probe::First)
            if (std::optional<long long> conforming = shown_i(line, expected_line(verdict, i_conforming.value_or(0))))
                i_conforming = conforming;

        std::optional<std::string_view> first;
        bool truth_differs = false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::string* v = c.value(row, k);
            std::optional<std::string_view> here = v ? std::optional<std::string_view>(*v) : std::nullopt;
            if (k == 0) {
                first = here;
                continue;
            }
            if (here.has_value() != first.has_value() || content(here) != content(first)) {
                row.raw_differs = true;
                if (!here || !first || line.group != Group::Classification || truth_of(*here) != truth_of(*first) ||
                    truth_of(*here).find('?') != std::string::npos)
                    truth_differs = true;
            }
        }
        if (n > 0 && row.cells.size() < n)
            row.raw_differs = truth_differs = true;
        row.differs = options.mode == Mode::Raw ? row.raw_differs : truth_differs;
        c.rows.push_back(std::move(row));
    }

    // A stray line with a table row's label repeats that row; say so rather than keep one silently
    // (the first few in full, then how many more, for an input that repeats the whole transcript).
    constexpr std::size_t kRepeatsNamed = 8;
    std::unordered_map<std::string_view, int> run_order_of;
    for (const LineRow& line : table)
        run_order_of.emplace(line.label, line.run_order);
    std::vector<std::size_t> repeats_of(n, 0);
    for (const Row& row : c.rows) {
        if (row.line || row.group == Group::Other)
            continue;
        auto found = run_order_of.find(row.label);
        if (found == run_order_of.end())
            continue;
        for (auto [k, extra] : row.cells) {
            const int index = repeated_row(table, static_cast<std::size_t>(found->second - 1), line_at, k,
                                           c.transcripts[k].lines[extra]);
            if (index == kNoRow)
                continue;
            const int run_order = table[static_cast<std::size_t>(index)].run_order;
            const auto placed = static_cast<std::uint32_t>(line_at[static_cast<std::size_t>(index)][k]);
            if (row.group == Group::Classification)
                c.repeats.push_back({k, run_order, placed, extra});
            if (++repeats_of[k] > kRepeatsNamed)
                continue;
            c.warnings.push_back(c.transcripts[k].name + ": row " + std::to_string(run_order) + " ('" + row.label +
                                 "') written twice, at lines " + std::to_string(placed + 1) + " and " +
                                 std::to_string(extra + 1) + ": [" + c.transcripts[k].lines[placed] + "] and [" +
                                 c.transcripts[k].lines[extra] + "]");
        }
    }
    for (std::size_t k = 0; k < n; ++k)
        if (repeats_of[k] > kRepeatsNamed)
            c.warnings.push_back(c.transcripts[k].name + ": " + std::to_string(repeats_of[k] - kRepeatsNamed) +
                                 (repeats_of[k] - kRepeatsNamed == 1 ? " more line repeats" : " more lines repeat") +
                                 " a row already written");

    if (options.group)
        c.rows.erase(std::remove_if(c.rows.begin(), c.rows.end(),
                                    [&](const Row& row) { return row.group != *options.group; }),
                     c.rows.end());

    c.summary.resize(n);
    const std::size_t ref = c.options.reference;
    if (probe == Probe::Extended && !table.empty() && table.back().group == Group::End &&
        (!options.group || *options.group == Group::End))
        for (std::size_t k = 0; k < n; ++k)
            c.summary[k].end_missing = line_at[table.size() - 1][k] < 0;
    for (const Row& row : c.rows) {
        for (auto [k, line] : row.cells)
            c.summary[k].unstable += unstable_line(c.transcripts[k], line) != nullptr;
        if (!row.line) {
            if (probe == Probe::Extended && row.label == kRestLostLabel)
                for (auto [k, line] : row.cells)
                    ++c.summary[k].rest_lost;
            continue;
        }
        const Standard standard = row.line->verdict(options.reading).standard;
        for (std::size_t k = 0; k < n; ++k) {
            if (row.judgements[k] == Judgement::Violates)
                ++c.summary[k].violations;
            if (row.judgements[k] == Judgement::Undefined)
                ++c.summary[k].undefined_calls;
            c.summary[k].departures += row.judgements[k] == Judgement::Departs;
            c.summary[k].borrowed += row.borrowed_from(k) != nullptr;
            c.summary[k].not_judged += row.judgements[k] == Judgement::NotJudged;
            c.summary[k].absent += row.finding(k) == CallFinding::Absent;
            c.summary[k].crashed += row.finding(k) == CallFinding::Crashed;
            c.summary[k].hung += row.finding(k) == CallFinding::Hung;
            // Missing rows are counted apart, not as answers unlike the reference's.
            if (k == ref || c.missing(row, k) || c.missing(row, ref))
                continue;
            const std::string* mine = c.value(row, k);
            const std::string* theirs = c.value(row, ref);
            const bool unlike = (mine == nullptr) != (theirs == nullptr) || (mine && *mine != *theirs);
            if (!unlike)
                continue;
            if (standard == Standard::Undefined)
                ++c.summary[k].undefined_differing;
            else if ((standard == Standard::Unspecified || standard == Standard::Locale ||
                      standard == Standard::ImplementationDefined) &&
                     row.judgements[k] == Judgement::Conforms)
                ++c.summary[k].unspecified_variations;
        }
    }
    for (const LineRow& line : table)
        if (!options.group || line.group == *options.group)
            for (std::size_t k = 0; k < n; ++k)
                c.summary[k].missing += line.run_order > c.ends_at[k];
    return c;
}

}  // namespace libc_compare
