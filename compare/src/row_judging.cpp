// Judges each library's line on each table row, in run order: the first probe's rows by their
// verdicts, with the cells earlier calls set; the extended probe's by their patterns and each target's facts.
#include "row_judging.h"

#include "expected_pattern.h"
#include "extended_judgement.h"
#include "record_marks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace libc_compare {

namespace {

void judge_extended_row(Comparison& c, Row& row, const LineRow& line, const std::optional<ExpectedPattern>& pattern,
                        const std::vector<Facts>& facts)
{
    const Verdict& verdict = line.verdict(c.options.reading);
    // A line the library did not write is no judgement of it: a crash or a lost rest of the run
    // is counted as that, not as a violation per line.
    const bool per_target = pattern && has_conditions(*pattern);
    RowDetail& detail = row.details();
    if (per_target)
        detail.expected.reserve(c.size());
    detail.findings.resize(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (per_target)
            detail.expected.push_back(applicable_expectation(*pattern, facts[k]));
        const std::optional<std::string_view> v = c.value(row, k);
        if (!v)
            continue;
        detail.judgements[k] = judge_extended(line, verdict, pattern, *v, facts[k], c.annex_f[k]);
        detail.findings[k] = call_finding(result_after_separator(*v, line.label.size(), line.separator));
    }
}

// The first probe's rows in run order. Cells the probe's own code sets, and the conforming run's
// values, stand in for what a library did not show. Judged a library at a time, down its
// transcript, so that its lines are read in the order they lie in memory.
void judge_first_rows(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    const std::size_t n = c.size();
    // Per table row: the cell a call before it set, and the conforming run's cell before it.
    std::vector<std::optional<long long>> set_before(table.size()), conforming_before(table.size());
    // Per table row judged by truth: its rule, read once for every library's line.
    std::vector<std::optional<TruthRule>> rules(table.size());
    const std::string_view* rule_text = nullptr;  // the last rule read: runs of rows share their rule's text
    TruthRule rule;
    std::optional<long long> i_conforming;
    for (std::size_t g = 0; g < table.size(); ++g) {
        const LineRow& line = table[g];
        if (std::optional<long long> set = set_by_call(line)) {
            set_before[g] = set;
            i_conforming = set;
        }
        conforming_before[g] = i_conforming;
        if (layout.row_of_table_row[g] < 0)
            continue;
        Row& row = c.rows[static_cast<std::size_t>(layout.row_of_table_row[g])];
        RowDetail& detail = row.details();
        detail.judgements.resize(n);
        const Verdict& verdict = line.verdict(c.options.reading);
        if (depends_on_earlier_cell(verdict) || depends_on_int_width(verdict))
            detail.expected.resize(n);
        if (verdict.standard == Standard::Unspecified || verdict.standard == Standard::Locale) {
            if (!rule_text || *rule_text != verdict.expected) {
                rule = parse_truth_rule(verdict.expected);
                rule_text = &verdict.expected;
            }
            rules[g] = rule;
        }
        if (verdict.standard == Standard::Fixed)
            if (std::optional<long long> conforming = shown_i(line, expected_line(verdict, i_conforming.value_or(0))))
                i_conforming = conforming;
    }
    // What each table row on show asks of every library, read once a row: its row, verdict, rule and
    // truths. The per-library walk below then touches only the library's own cells.
    struct Shown {
        std::size_t g;  // in the table
        Row* row;
        RowDetail* detail;
        const Verdict* verdict;
        const TruthRule* rule;        // rows judged by truth
        const std::uint8_t* truths;   // per library, the truths read once; nullptr where none were
        std::size_t truths_size;
        std::optional<long long> sets_i;  // what the last call since the row shown before this one set i to
        // Under the rule, the judgement of each of the 27 truth codes (truth_code()): a line's truths
        // were read once, and so many lines share them that each code is judged once a row.
        std::array<Judgement, 27> by_code{};
        // The expected line made last on this row and the i it was made with: most libraries show the
        // same i, and take that line again rather than make it anew.
        long long last_i = 0;
        int last_bits = 0;
        std::size_t last_k = static_cast<std::size_t>(-1);
    };
    std::vector<Shown> shown_rows;
    std::optional<long long> sets_i;
    for (std::size_t g = 0; g < table.size(); ++g) {
        if (set_before[g])
            sets_i = set_before[g];
        if (layout.row_of_table_row[g] < 0)
            continue;
        Row& row = c.rows[static_cast<std::size_t>(layout.row_of_table_row[g])];
        const std::size_t at = static_cast<std::size_t>(row.line->run_order - 1);  // as Comparison::truth reads it
        const std::vector<std::uint8_t>* truths = at < c.truths.size() ? &c.truths[at] : nullptr;
        shown_rows.push_back({g, &row, &row.details(), &table[g].verdict(c.options.reading),
                              rules[g] ? &*rules[g] : nullptr, truths ? truths->data() : nullptr,
                              truths ? truths->size() : 0, sets_i});
        sets_i.reset();
        if (Shown& s = shown_rows.back(); s.rule)
            for (std::uint8_t code = 0; code < s.by_code.size(); ++code)
                s.by_code[code] = judge_truth(*s.rule, truth_text(code));
    }
    for (std::size_t k = 0; k < n; ++k) {
        const int int_bits = c.transcripts[k].int_bits;
        std::optional<long long> i_shown;
        for (Shown& s : shown_rows) {
            if (s.sets_i)
                i_shown = s.sets_i;
            const LineRow& line = table[s.g];
            RowDetail& detail = *s.detail;
            const Verdict& verdict = *s.verdict;
            const bool dependent = !detail.expected.empty();
            const std::optional<std::string_view> shown = c.value(*s.row, k);
            // The expected text is the verdict's own unless it holds an earlier cell or the width of int.
            if (dependent) {
                const long long i = i_shown.value_or(conforming_before[s.g].value_or(0));
                if (s.last_k != static_cast<std::size_t>(-1) && s.last_i == i && s.last_bits == int_bits) {
                    detail.expected[k] = detail.expected[s.last_k];
                } else {
                    detail.expected[k] = expected_line(verdict, i, int_bits);
                    s.last_i = i;
                    s.last_bits = int_bits;
                }
                s.last_k = k;
            }
            const std::string_view expected = dependent ? std::string_view(detail.expected[k]) : verdict.expected;
            // A row after the end of a transcript cut short is missing there, not violated.
            if (!shown && line.run_order > c.ends_at[k]) {
                detail.judgements[k] = Judgement::None;
            } else if (s.rule && shown) {
                // judge() without reading the rule and the line again: the truths were read once.
                const std::uint8_t code = k < s.truths_size ? s.truths[k] : kNoTruth;
                detail.judgements[k] = code < s.by_code.size() ? s.by_code[code] : judge_truth(*s.rule, truth_of(*shown));
            } else {
                detail.judgements[k] = judge(verdict, shown, expected);
            }
            i_shown = shown && line.i_shown != ShownI::None ? shown_i(line, *shown, int_bits) : std::nullopt;
        }
    }
}

void judge_extended_rows(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    // Each target's facts, read once from its transcript.
    std::vector<Facts> facts(c.size());
    for (std::size_t k = 0; k < c.size(); ++k)
        facts[k] = facts_of(c.transcripts[k]);
    // One pattern, filled again for each row from the parts the table's generator parsed: its storage is
    // reused, so the rows' patterns cost no allocations.
    std::optional<ExpectedPattern> parsed(std::in_place);
    const std::optional<ExpectedPattern> none;
    for (std::size_t g = 0; g < table.size(); ++g) {
        if (layout.row_of_table_row[g] < 0)
            continue;
        Row& row = c.rows[static_cast<std::size_t>(layout.row_of_table_row[g])];
        row.details().judgements.resize(c.size());
        const Verdict& v = table[g].verdict(c.options.reading);
        const bool has_pattern = verdict_pattern(v, *parsed);
        judge_extended_row(c, row, table[g], has_pattern ? parsed : none, facts);
    }
}

// Each classification line's truths, read once for every comparison of them; a library at a time,
// as its lines lie in memory. Most inputs are near copies of one another: a line equal to the row's
// first line, or to the last line read on the row, takes its truths without being read again.
void read_truths(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    const std::size_t n = c.size();
    c.truths.resize(table.size());
    struct Known {
        std::string_view line;
        std::uint8_t code = kNoTruth;
    };
    // Per classification row: its row, its truths and the two lines known on it, found once.
    struct ClassRow {
        const Row* row;
        std::uint8_t* truths;
        Known first, last;
    };
    std::vector<ClassRow> classification_rows;
    for (std::size_t g = 0; g < table.size(); ++g)
        if (layout.row_of_table_row[g] >= 0 && table[g].group == Group::Classification) {
            c.truths[g].assign(n, kNoTruth);
            classification_rows.push_back(
                {&c.rows[static_cast<std::size_t>(layout.row_of_table_row[g])], c.truths[g].data(), {}, {}});
        }
    for (std::size_t k = 0; k < n; ++k) {
        const auto& lines = c.transcripts[k].lines;
        for (ClassRow& r : classification_rows) {
            const std::uint32_t at = r.row->cells.line_of(k);
            if (at == Cells::kNoCellLine)
                continue;
            const std::string_view line = lines[at];
            std::uint8_t& code = r.truths[k];
            if (r.first.code != kNoTruth && line == r.first.line) {
                code = r.first.code;
            } else if (r.last.code != kNoTruth && line == r.last.line) {
                code = r.last.code;
            } else {
                code = truth_code(line);
                (r.first.code == kNoTruth ? r.first : r.last) = {line, code};
            }
        }
    }
}

// Per library, the files of another library each table row's routines came from, as its record says.
void mark_borrowed_routines(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    const std::size_t n = c.size();
    std::vector<std::string> own(n);  // the file the link took most of each library's routines from
    std::vector<std::size_t> recorded;  // the libraries whose records say where their routines came from
    for (std::size_t k = 0; k < n; ++k)
        if (!c.transcripts[k].routine_sources.empty()) {
            own[k] = own_source(c.transcripts[k]);
            recorded.push_back(k);
        }
    for (std::size_t g = 0; g < table.size(); ++g) {
        if (layout.row_of_table_row[g] < 0)
            continue;
        Row& row = c.rows[static_cast<std::size_t>(layout.row_of_table_row[g])];
        for (std::size_t k : recorded)
            if (std::string from = borrowed_sources(c.transcripts[k], own[k], routines_called(table[g].call, c.transcripts[k]));
                !from.empty()) {
                row.details().borrowed.resize(n);
                row.details().borrowed[k] = std::move(from);
            }
    }
}

}  // namespace

void judge_rows(Comparison& c, const std::vector<LineRow>& table, const Layout& layout)
{
    read_truths(c, table, layout);
    mark_borrowed_routines(c, table, layout);
    if (c.probe == Probe::Extended)
        judge_extended_rows(c, table, layout);
    else
        judge_first_rows(c, table, layout);
    for (Row& row : c.rows) {
        // Lines alike as written are alike by truth too.
        row.raw_differs = c.row_differs(row, Mode::Raw);
        row.differs = c.options.mode == Mode::Raw ? row.raw_differs
                                                  : row.raw_differs && c.row_differs(row, c.options.mode);
    }
}

}  // namespace libc_compare
