// Markdown output: one table of the differing rows (every row with --all).
#include "coverage.h"
#include "record_marks.h"
#include "judgement.h"
#include "output_writer.h"
#include "render.h"
#include "table_cells.h"
#include "text_encoding.h"

#include <algorithm>

namespace libc_compare {

namespace {

// A code span keeps spaces and needs no escaping except the table's pipe;
// its fence is one backtick longer than the longest run inside.
std::string code_span(const Comparison& c, std::string_view raw)
{
    std::string text = escape_line(c, raw);
    std::string escaped;
    std::size_t run = 0, longest = 0;
    for (char ch : text) {
        run = ch == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
        if (ch == '|')
            escaped += '\\';
        escaped += ch;
    }
    std::string fence(longest + 1, '`');
    bool pad = !escaped.empty() && (escaped.front() == '`' || escaped.back() == '`' ||
                                    (escaped.front() == ' ' && escaped.back() == ' '));
    return fence + (pad ? " " : "") + escaped + (pad ? " " : "") + fence;
}

std::string plain(std::string_view raw)
{
    std::string out;
    for (char ch : escape_visible(raw)) {
        if (ch == '|' || ch == '*' || ch == '_' || ch == '`' || ch == '[' || ch == ']' || ch == '<' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out;
}

// The extended probe's findings per library, as a second table.
void render_markdown_extended_summary(std::ostream& out, const Comparison& c)
{
    out << "\n| library | held to Annex F | violations | departs from recommended practice | crashed | hung | absent "
           "| not judged here | undefined answered differently | unspecified variations | rest lost | end |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        out << "| " << plain(c.library(k)) << " | " << (c.annex_f[k] ? "yes" : "no") << " | " << s.violations
            << " | " << s.departures << " | " << s.crashed << " | " << s.hung << " | " << s.absent << " | "
            << s.not_judged << " | " << s.undefined_differing << " | " << s.unspecified_variations << " | "
            << s.rest_lost << " | " << (s.end_missing ? "missing" : "written") << " |\n";
    }
}

// The records' findings: lines unstable between two runs, rows of routines from another library.
void render_markdown_record_findings(std::ostream& out, const Comparison& c)
{
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        if (s.unstable)
            out << "\n" << plain(c.library(k)) << ": " << s.unstable << (s.unstable == 1 ? " line" : " lines")
                << " **unstable**, counted apart from the judgements: they differed between two runs of the same "
                   "build, so the library read memory it should not have, or depends on something outside the call.\n";
        if (s.borrowed)
            out << "\n" << plain(c.library(k)) << ": " << s.borrowed << (s.borrowed == 1 ? " row calls" : " rows call")
                << " routines of another library (*from FILE* in its column; most of its routines were linked from "
                << plain(own_source(c.transcripts[k])) << ").\n";
    }
}

// The first probe's per-library counts, as the text output's summary has them.
void render_markdown_summary(std::ostream& out, const Comparison& c)
{
    out << "\nPer library, against " << plain(c.library(c.options.reference)) << ":\n";
    out << "\n| library | violations | undefined answered differently | unspecified variations | rows missing |\n"
           "|---|---|---|---|---|\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        out << "| " << plain(c.library(k)) << " | " << s.violations << " | " << s.undefined_differing << " | "
            << s.unspecified_variations << " | " << s.missing << " |\n";
    }
}

// What the classification rows the table leaves out amount to per library: the value each predicate
// returns for true, and the classes of the codes the C locale leaves open.
void render_markdown_classification(std::ostream& out, const Comparison& c, const std::vector<std::size_t>& columns)
{
    const auto values = true_values(c);
    const std::vector<std::string> locale = locale_classes(c);
    out << "\n| library |";
    for (const char* predicate : kPredicates)
        out << ' ' << predicate << " true is |";
    out << " codes 0x80-0xff, which the C locale leaves to each library |\n|---|";
    for (std::size_t p = 0; p < kPredicates.size(); ++p)
        out << "---|";
    out << "---|\n";
    for (std::size_t k : columns) {
        out << "| " << plain(c.library(k)) << " |";
        for (const auto& set : values[k]) {
            std::string text;
            for (long long v : set)
                text += (text.empty() ? "" : ",") + std::to_string(v);
            out << ' ' << (text.empty() ? "-" : text) << " |";
        }
        out << ' ' << plain(locale[k]) << " |\n";
    }
}

// A cell's result in a code span, as code_span(c, "[" + result + "]") writes it: most results need
// no escaping and hold no backtick or pipe, and are copied as they are.
void put_result_span(Writer& out, const Comparison& c, std::string_view result)
{
    if (shows_escaped_or_holds(result, line_backslashes(c), '`', '|')) {
        out << code_span(c, "[" + std::string(result) + "]");
        return;
    }
    out.put("`[", 2);
    out.put(result);
    out.put("]`", 2);
}

// Library k's cell of `row`, given its line (nullptr for none), with its marks and the gap to the next.
void put_cell(Writer& out, const Comparison& c, const Row& row, const RowResults& results, std::size_t k,
              const std::string_view* line, bool unstable_possible)
{
    out.put(' ');
    if (line)
        put_result_span(out, c, results.of(*line));
    else
        out.put("*(none)*", 8);
    switch (row.judgement(k)) {
    case Judgement::Violates: out << " **violates**"; break;
    case Judgement::Undefined: out << " *undefined*"; break;
    case Judgement::Departs: out << " *departs from recommended practice*"; break;
    case Judgement::NotJudged: out << " *not judged here*"; break;
    default: break;
    }
    if (const UnstableLine* u = line && unstable_possible ? c.unstable(row, k) : nullptr)
        out << " **unstable**: run 1 " << code_span(c, "[" + u->runs[0] + "]") << ", run 2 "
            << code_span(c, "[" + u->runs[1] + "]");
    if (const std::string* from = row.borrowed_from(k))
        out << " *from " << plain(*from) << "*";
    out.put(" |", 2);
}

// The table of the rows that matter, written through the buffered writer: each row's lines gathered
// per column, and in a stray row each run of columns it has no line in one copy of " *(none)* |" cells.
void render_markdown_table(std::ostream& stream, const Comparison& c, const RenderOptions& options,
                           const std::vector<std::size_t>& heads)
{
    stream << "| group | row | label |";
    for (std::size_t k : heads)
        stream << ' ' << plain(c.library(k)) << " |";
    stream << " standard |\n|---|---|---|";
    for (std::size_t h = 0; h < heads.size(); ++h)
        stream << "---|";
    stream << "---|\n";
    Writer out(stream);
    const std::vector<std::size_t> of_library = column_of_library(c.size(), heads);
    std::vector<char> unstable_possible(heads.size());
    for (std::size_t h = 0; h < heads.size(); ++h)
        unstable_possible[h] = !c.transcripts[heads[h]].unstable.empty();
    constexpr std::string_view kNone = " *(none)* |";
    std::string nothing;  // a "(none)" cell for every column, any run of them one copy
    std::vector<std::string_view> lines;
    for (const Row& row : c.rows) {
        if (!row_matters(c, row, options))
            continue;
        const RowResults results{c, row};
        out << "| " << group_name(row.group) << " | ";
        if (row.line)
            out << row.line->run_order;
        out << " | " << code_span(c, row.label()) << " |";
        if (absent_cells_plain(row)) {
            if (nothing.empty())
                for (std::size_t h = 0; h < heads.size(); ++h)
                    nothing += kNone;
            std::size_t from = 0;
            for (const auto& [k, index] : row.cells) {
                const std::size_t h = of_library[k];
                if (h == kNoColumn)
                    continue;
                out.put(nothing.data(), (h - from) * kNone.size());
                const std::string_view line = c.transcripts[k].lines[index];
                put_cell(out, c, row, results, k, &line, unstable_possible[h]);
                from = h + 1;
            }
            out.put(nothing.data(), (heads.size() - from) * kNone.size());
        } else {
            gather_lines(c, row, heads, lines);
            for (std::size_t h = 0; h < heads.size(); ++h) {
                prefetch_line(lines, h + kPrefetchAhead);
                put_cell(out, c, row, results, heads[h], lines[h].data() ? &lines[h] : nullptr, unstable_possible[h]);
            }
        }
        const Verdict* v = row.verdict(c.options.reading);
        out << ' ' << (v ? plain(std::string(standard_name(v->standard)) + ": " + std::string(v->clause)) : std::string())
            << " |\n";
    }
}

}  // namespace

// The probe's size per library, from the build records; printf and sscanf with what each brings in.
void render_markdown_sizes(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    const SizeTable table = size_table(c, options, {"printf", "sscanf"});
    if (table.columns.empty())
        return;
    out << "\nThe probe's size in bytes, from the build records (printf and sscanf: what linking each alone "
           "brings in of the C library; - where the build cannot tell):\n\n| library |";
    for (const std::string& column : table.columns)
        out << ' ' << column << " |";
    out << "\n|---|";
    for (std::size_t m = 0; m < table.columns.size(); ++m)
        out << "---|";
    out << '\n';
    for (std::size_t k = 0; k < c.size(); ++k) {
        out << "| " << plain(c.library(k)) << " |";
        for (const std::string& cell : table.cells[k])
            out << ' ' << cell << " |";
        out << '\n';
    }
}

void render_markdown(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    // One column per group of identical transcripts, named by its first library; the others under the table.
    const std::vector<std::size_t> heads = column_heads(c, options);
    render_markdown_table(out, c, options, heads);
    bool shared_listed = false;
    for (std::size_t k : heads) {
        if (column_others(options, k).empty())
            continue;
        out << (shared_listed ? "" : "\nIdentical transcripts share a column:\n\n");
        shared_listed = true;
        out << "- " << plain(column_title(c, options, k)) << '\n';
    }
    out << "\nThe transcripts cover " << plain(coverage_sentence(coverage_of(c.probe))) << ".\n";
    render_markdown_record_findings(out, c);
    const std::size_t violations = c.violations();
    const char* violations_word = violations == 1 ? " violation" : " violations";
    const std::string rows_of = std::string(c.rows.size() == 1 ? " row" : " rows") +
                                (c.options.group ? " of the group " + plain(group_name(*c.options.group)) : "");
    // What the totals count beside what the table lists: the classification rows that differ only as
    // the locale allows are summarised under it.
    std::size_t listed = 0, summarised = 0, changes = 0;
    bool classification = false;
    for (const Row& row : c.rows) {
        const bool counted = options.porting ? porting_change(c, row, options.porting->first, options.porting->second)
                                             : row.differs;
        changes += counted;
        if (row_matters(c, row, options))
            ++listed;
        else if (counted && summarised_by_locale(c, row))
            ++summarised;
        classification = classification || (row.group == Group::Classification && row.line);
    }
    if (c.size() == 1) {
        const std::size_t undefined = c.summary.front().undefined_calls;
        out << "\n" << c.rows.size() << rows_of << " judged on their own; " << violations << violations_word << ", "
            << undefined << (undefined == 1 ? " undefined call" : " undefined calls") << ".\n";
        if (c.probe == Probe::Extended)
            render_markdown_extended_summary(out, c);
        render_markdown_sizes(out, c, options);
        return;
    }
    if (options.porting)
        out << "\nPorting from " << plain(c.library(options.porting->first)) << " to "
            << plain(c.library(options.porting->second)) << ": " << changes << " of " << c.rows.size() << rows_of
            << (c.rows.size() == 1 ? " changes its result; " : " change their result; ");
    else
        out << "\n" << changes << " of " << c.rows.size() << rows_of << (c.rows.size() == 1 ? " differs; " : " differ; ");
    out << violations << violations_word << ". The table lists " << listed << (listed == 1 ? " row" : " rows");
    if (summarised)
        out << "; the " << summarised << " that differ only as the locale allows are summarised below";
    out << ".\n";
    if (c.probe == Probe::Extended) {
        render_markdown_extended_summary(out, c);
        render_markdown_sizes(out, c, options);
        return;
    }
    render_markdown_summary(out, c);
    render_markdown_sizes(out, c, options);
    if (classification) {
        std::vector<std::size_t> columns;
        if (options.porting)
            columns = {options.porting->first, options.porting->second};
        else
            for (std::size_t k = 0; k < c.size(); ++k)
                columns.push_back(k);
        render_markdown_classification(out, c, columns);
    }
}

}  // namespace libc_compare
