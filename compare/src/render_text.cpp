// Text output: per group the rows that matter, each cell judged, then per-library findings.
#include "baseline.h"
#include "probe.h"
#include "record_marks.h"
#include "coverage.h"
#include "render.h"
#include "text_encoding.h"

#include <algorithm>
#include <utility>

namespace libc_compare {

namespace {

// Very long cells do not widen a column past this; they just overflow.
constexpr std::size_t kMaxColumn = 48;

struct Style {
    bool on;
    std::string paint(const std::string& text, const char* code) const
    {
        return on && code ? std::string("\x1b[") + code + "m" + text + "\x1b[m" : text;
    }
};

constexpr const char* kBold = "1";
constexpr const char* kCyan = "36";
constexpr const char* kViolates = "1;31";
constexpr const char* kUndefined = "33";
constexpr const char* kDeparts = "35";

std::string pad(const std::string& shown, std::size_t width)
{
    std::size_t w = display_width(shown);
    return w >= width ? std::string() : std::string(width - w, ' ');
}

// The mark after a cell: '!' violates, '?' an undefined call (anything goes), '~' departs from
// recommended practice, '-' not judged on this target; nothing elsewhere.
const char* mark_of(Judgement j)
{
    switch (j) {
    case Judgement::Violates: return " !";
    case Judgement::Undefined: return " ?";
    case Judgement::Departs: return " ~";
    case Judgement::NotJudged: return " -";
    default: return "";
    }
}

// What the records add after a cell's mark: '#' the line differed between two runs of the build,
// "@FILE" its routines came from another library's FILE.
std::string record_marks(const Comparison& c, const Row& row, std::size_t k)
{
    std::string marks = c.unstable(row, k) ? " #" : "";
    if (const std::string* from = row.borrowed_from(k))
        marks += " @" + escape_visible(*from);
    return marks;
}

// "[result]" with its judgement's mark and the records' marks.
std::string shown_cell(const Comparison& c, const Row& row, std::size_t k)
{
    std::optional<std::string> result = cell_result(c, row, k);
    std::string cell = result ? "[" + escape_visible(*result) + "]" : c.missing(row, k) ? "(missing)" : "(none)";
    return cell + mark_of(row.judgement(k)) + record_marks(c, row, k);
}

// The columns shown_cell() takes, without building it where the result is plain ASCII.
std::size_t shown_cell_width(const Comparison& c, const Row& row, std::size_t k)
{
    const std::string* value = c.value(row, k);
    if (!value)
        return shown_cell(c, row, k).size();
    const std::size_t label_size = row.group == Group::Other ? value->size() : row.label.size();
    std::string_view result = label_size == value->size() ? std::string_view(*value)
                                                          : result_after_label(*value, label_size, c.probe);
    for (char ch : result)
        if (ch < 0x20 || ch >= 0x7f || ch == '\\')
            return display_width(shown_cell(c, row, k));
    return result.size() + 2 + std::string_view(mark_of(row.judgement(k))).size() +
           display_width(record_marks(c, row, k));
}

const char* colour_of(Judgement j)
{
    return j == Judgement::Violates    ? kViolates
           : j == Judgement::Undefined ? kUndefined
           : j == Judgement::Departs   ? kDeparts
                                       : nullptr;
}

const char* plural(std::size_t n, const char* one, const char* many)
{
    return n == 1 ? one : many;
}

bool any_record_marks(const Comparison& c)
{
    for (const LibrarySummary& s : c.summary)
        if (s.unstable || s.borrowed)
            return true;
    return false;
}

std::string row_number(const Row& row)
{
    return row.line ? std::to_string(row.line->run_order) : "-";
}

void write_header(std::ostream& out, const Comparison& c, const RenderOptions& options, const Style& style)
{
    std::string names;
    for (std::size_t k = 0; k < c.size(); ++k)
        names += (k ? ", " : "") + escape_visible(c.library(k));
    out << style.paint("libc-compare: " + std::to_string(c.size()) + plural(c.size(), " library: ", " libraries: ") +
                           names,
                       kBold)
        << '\n';
    // Notes and warnings go to standard error (the command writes them), where a CI log shows them.
    out << (c.size() == 1 ? std::string("judged on its own against C17/POSIX")
                          : "reference " + escape_visible(c.library(c.options.reference)) +
                                (options.reference_from == ReferenceFrom::FirstColumn
                                     ? " (the first column; --reference NAME picks another)"
                                 : options.reference_from == ReferenceFrom::Manifest
                                     ? " (the matrix run's reference; --reference NAME picks another)"
                                     : ""))
        << "; "
        << (c.options.mode == Mode::Truth && c.probe == Probe::First
                ? "predicates compared by truth (--raw compares values)"
                : "values compared as written")
        << "; " << (c.options.reading == Reading::Posix ? "POSIX reading" : "strict ISO C reading") << '\n';
    if (c.probe == Probe::Extended) {
        std::string held;
        for (std::size_t k = 0; k < c.size(); ++k)
            if (c.annex_f[k])
                held += (held.empty() ? "" : ", ") + escape_visible(c.library(k));
        out << kExtendedHeader << ' ' << extended_table_version() << "; held to Annex F: "
            << (held.empty() ? "none" : held) << '\n';
    }
    // So that few differences are never read as libraries that are the same beyond these calls.
    out << "the transcripts cover " << coverage_sentence(coverage_of(line_table(c.probe))) << '\n';
    bool listed = false;
    for (std::size_t k : column_heads(c, options)) {
        if (column_others(options, k).empty())
            continue;
        if (!listed)
            out << "identical transcripts share a column (--no-group shows one for each):\n";
        listed = true;
        out << "  " << escape_visible(column_title(c, options, k)) << '\n';
    }
}

void write_classification_summary(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    auto values = true_values(c);
    const std::vector<std::size_t> heads = column_heads(c, options);
    std::size_t name_width = 5;
    for (std::size_t k : heads)
        name_width = std::max(name_width, display_width(escape_visible(c.library(k))));
    out << "  true is" << pad("true is", name_width + 1);
    for (std::size_t p = 0; p < kPredicates.size(); ++p)
        out << "  " << kPredicates[p] << (p + 1 < kPredicates.size() ? pad(kPredicates[p], 14) : "");
    out << '\n';
    for (std::size_t k : heads) {
        std::string name = escape_visible(c.library(k));
        out << "  " << name << pad(name, name_width + 1);
        for (std::size_t p = 0; p < values[k].size(); ++p) {
            std::string text;
            for (long long v : values[k][p])
                text += (text.empty() ? "" : ",") + std::to_string(v);
            if (text.empty())
                text = "-";
            out << "  " << text << (p + 1 < values[k].size() ? pad(text, 14) : "");
        }
        out << '\n';
    }
    std::vector<std::string> locale = locale_classes(c);
    out << "  codes 0x80-0xff, which the C locale leaves to each library:\n";
    for (std::size_t k : heads)
        out << "    " << escape_visible(c.library(k)) << ": " << locale[k] << '\n';
}

// One row: as a table line, or, when the table is wider than the terminal, one library a line.
// Cells are made twice, once to measure and once to write, so that memory stays one row's worth.
void write_rows(std::ostream& out, const Comparison& c, const std::vector<const Row*>& shown,
                const RenderOptions& options, const Style& style)
{
    // One column per group of identical transcripts, named by its first library.
    const std::vector<std::size_t> heads = column_heads(c, options);
    const std::size_t n = heads.size();
    std::size_t label_width = 5;
    std::vector<std::size_t> widths(n);
    std::size_t name_width = 0;
    for (std::size_t h = 0; h < n; ++h) {
        widths[h] = std::min(kMaxColumn, display_width(escape_visible(c.library(heads[h]))));
        name_width = std::max(name_width, display_width(escape_visible(c.library(heads[h]))));
    }
    for (const Row* row : shown) {
        label_width = std::max(label_width, std::min(kMaxColumn, display_width(escape_visible(row->label))));
        for (std::size_t h = 0; h < n; ++h)
            widths[h] = std::max(widths[h], std::min(kMaxColumn, shown_cell_width(c, *row, heads[h])));
    }
    std::size_t total = 2 + 5 + 2 + label_width;
    for (std::size_t w : widths)
        total += 2 + w;
    const bool stacked = options.width > 0 && total > options.width;

    if (!stacked) {
        std::string header = "  row  label" + pad("label", label_width);
        for (std::size_t h = 0; h < n; ++h) {
            std::string name = escape_visible(c.library(heads[h]));
            header += "  " + name + (h + 1 < n ? pad(name, widths[h]) : "");
        }
        out << style.paint(header, kBold) << '\n';
    }
    for (const Row* shown_row : shown) {
        const Row& row = *shown_row;
        // Under --all, a row that differs is marked even without colour.
        const std::string label = escape_visible(row.label);
        std::string number = row_number(row);
        out << (options.all && row.differs ? "* " : "  ") << number << pad(number, 5) << label;
        if (stacked) {
            out << '\n';
            for (std::size_t k : heads) {
                std::string name = escape_visible(c.library(k));
                out << "         " << name << pad(name, name_width) << "  "
                    << style.paint(shown_cell(c, row, k), colour_of(row.judgement(k))) << '\n';
            }
            continue;
        }
        out << pad(label, label_width);
        for (std::size_t h = 0; h < n; ++h) {
            const std::string cell = shown_cell(c, row, heads[h]);
            out << "  " << style.paint(cell, colour_of(row.judgement(heads[h])))
                << (h + 1 < n ? pad(cell, widths[h]) : "");
        }
        out << '\n';
    }
}

// Every row where some library's judgement is `kind`, with what it wrote and what the row requires.
void write_findings(std::ostream& out, const Comparison& c, const RenderOptions& options, const Style& style,
                    Judgement kind = Judgement::Violates, const char* title = "violations")
{
    bool any = false;
    for (const Row& row : c.rows) {
        if (std::find(row.judgements.begin(), row.judgements.end(), kind) == row.judgements.end() ||
            (options.group && row.group != *options.group))
            continue;
        if (!any)
            out << '\n' << style.paint(title, kCyan) << '\n';
        any = true;
        const Verdict* v = row.verdict(c.options.reading);
        out << "  row " << row.line->run_order << ": " << row.line->call << '\n';
        for (std::size_t k : column_heads(c, options)) {
            if (row.judgement(k) != kind)
                continue;
            const std::string* wrote = c.value(row, k);
            const std::string* expected = c.expected(row, k);
            out << "    " << style.paint(escape_visible(column_title(c, options, k)), colour_of(kind)) << " wrote "
                << (wrote ? "[" + escape_visible(*wrote) + "]" : std::string("no line"));
            if (expected)
                out << ", expected [" << escape_visible(*expected) << "]";
            else
                out << ", which breaks: " << v->expected;
            out << '\n';
        }
        out << "    (" << v->clause << ")\n";
    }
}

// The lines that differed between two runs of the same build, each with both runs' text, and the
// rows whose routines came from another library, counted per library.
void write_record_findings(std::ostream& out, const Comparison& c, const RenderOptions& options, const Style& style)
{
    bool any = false;
    for (const Row& row : c.rows) {
        if (options.group && row.group != *options.group)
            continue;
        for (std::size_t k = 0; k < c.size(); ++k) {
            const UnstableLine* u = c.unstable(row, k);
            if (!u)
                continue;
            if (!any)
                out << '\n'
                    << style.paint("unstable lines (#): they differed between two runs of the same build, so the "
                                   "library read memory it should not have, or depends on something outside the call",
                                   kCyan)
                    << '\n';
            any = true;
            out << "  row " << row_number(row) << ", " << escape_visible(c.library(k)) << " line " << u->line + 1
                << ": run 1 [" << escape_visible(u->runs[0]) << "], run 2 [" << escape_visible(u->runs[1]) << "]\n";
        }
    }
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        if (s.unstable)
            out << "  " << escape_visible(c.library(k)) << ": " << s.unstable
                << plural(s.unstable, " unstable line", " unstable lines") << ", counted apart from its judgements\n";
    }
    bool borrowed = false;
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c.summary[k].borrowed)
            out << (std::exchange(borrowed, true) ? "" : "\n") << "  " << escape_visible(c.library(k)) << ": "
                << c.summary[k].borrowed
                << plural(c.summary[k].borrowed, " row calls", " rows call")
                << " routines of another library (@FILE in its column; most of its routines were linked from "
                << escape_visible(own_source(c.transcripts[k])) << ")\n";
}

// A transcript judged on its own: its violations and undefined calls (a place for the lines
// that crashed the probe, once the probe reports them, is beside these).
void write_single_summary(std::ostream& out, const Comparison& c, const Style& style)
{
    const LibrarySummary& s = c.summary.front();
    out << '\n' << style.paint("summary of " + escape_visible(c.library(0)), kCyan) << '\n';
    const std::string v = std::to_string(s.violations);
    out << "  violations       " << style.paint(v, s.violations ? kViolates : nullptr) << '\n'
        << "  undefined calls  " << s.undefined_calls << " (any result, or none, is allowed)\n";
}

// Rows after the end of a transcript cut short: counted apart, never as violations.
void write_missing(std::ostream& out, const Comparison& c)
{
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c.summary[k].missing)
            out << "  " << escape_visible(c.library(k)) << ": " << c.summary[k].missing
                << plural(c.summary[k].missing, " row", " rows") << " missing (the transcript ends at row "
                << c.ends_at[k] << "), not judged\n";
}

void write_summary(std::ostream& out, const Comparison& c, const Style& style)
{
    if (c.size() == 1) {
        write_single_summary(out, c, style);
        write_missing(out, c);
        return;
    }
    out << '\n' << style.paint("per library, against " + escape_visible(c.library(c.options.reference)), kCyan) << '\n';
    std::size_t name_width = 7;
    for (std::size_t k = 0; k < c.size(); ++k)
        name_width = std::max(name_width, display_width(escape_visible(c.library(k))));
    out << "  library" << pad("library", name_width) << "  violations  undefined answered differently"
        << "  unspecified variations\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        std::string name = escape_visible(c.library(k));
        std::string v = std::to_string(c.summary[k].violations);
        std::string u = std::to_string(c.summary[k].undefined_differing);
        std::string s = std::to_string(c.summary[k].unspecified_variations);
        out << "  " << name << pad(name, name_width) << "  " << style.paint(v, c.summary[k].violations ? kViolates : nullptr)
            << pad(v, 10) << "  " << u << pad(u, 30) << "  " << s << '\n';
    }
    write_missing(out, c);
}

// The extended probe's per-library counts: its findings beside the first probe's columns.
void write_extended_summary(std::ostream& out, const Comparison& c, const Style& style)
{
    out << '\n' << style.paint("per library, against " + escape_visible(c.library(c.options.reference)), kCyan) << '\n';
    const std::vector<std::string> headings = {"violations", "departs from recommended practice", "crashed", "hung",
                                               "absent", "not judged here", "undefined answered differently",
                                               "unspecified variations", "rest lost", "end"};
    std::size_t name_width = 7;
    for (std::size_t k = 0; k < c.size(); ++k)
        name_width = std::max(name_width, display_width(escape_visible(c.library(k))));
    out << "  library" << pad("library", name_width);
    for (std::size_t h = 0; h < headings.size(); ++h)
        out << "  " << headings[h];
    out << '\n';
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        const std::vector<std::string> cells = {
            std::to_string(s.violations), std::to_string(s.departures), std::to_string(s.crashed),
            std::to_string(s.hung), std::to_string(s.absent), std::to_string(s.not_judged),
            std::to_string(s.undefined_differing), std::to_string(s.unspecified_variations),
            std::to_string(s.rest_lost), s.end_missing ? "missing" : "written"};
        std::string name = escape_visible(c.library(k));
        out << "  " << name << pad(name, name_width);
        for (std::size_t h = 0; h < cells.size(); ++h) {
            const char* colour = h == 0 && s.violations ? kViolates : h == 1 && s.departures ? kDeparts : nullptr;
            out << "  " << style.paint(cells[h], colour)
                << (h + 1 < cells.size() ? pad(cells[h], headings[h].size()) : "");
        }
        out << '\n';
    }
}

void write_porting(std::ostream& out, const Comparison& c, std::size_t from, std::size_t to, const Style& style)
{
    std::vector<const Row*> changes = porting_changes(c, from, to);
    out << '\n'
        << style.paint("porting from " + escape_visible(c.library(from)) + " to " + escape_visible(c.library(to)) + ": " +
                           std::to_string(changes.size()) +
                           plural(changes.size(), " call changes its result", " calls change their result"),
                       kCyan)
        << '\n';
    for (const Row* row : changes) {
        out << "  row " << row_number(*row) << ": " << (row->line ? row->line->call : escape_visible(row->label)) << '\n';
        for (std::size_t k : {from, to}) {
            std::optional<std::string> result = cell_result(c, *row, k);
            const char* j = judgement_name(row->judgement(k));
            out << "    " << escape_visible(c.library(k)) << ": "
                << style.paint(result ? "[" + escape_visible(*result) + "]" : "(no line)", colour_of(row->judgement(k)))
                << (j ? std::string("  ") + j : "") << '\n';
        }
    }
}

}  // namespace

void render_text(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    const Style style{options.color};
    write_header(out, c, options, style);
    if (options.porting) {
        write_porting(out, c, options.porting->first, options.porting->second, style);
        return;
    }

    bool marked = false;
    for (const Group group : groups_of(c.probe)) {
        if (options.group && group != *options.group)
            continue;
        std::vector<const Row*> shown;
        std::size_t rows = 0, differing = 0, summarised = 0, violated = 0, undefined = 0;
        for (const Row& row : c.rows) {
            if (row.group != group)
                continue;
            ++rows;
            differing += row.differs ? 1 : 0;
            violated += row.any_violation() ? 1 : 0;
            undefined += row.judgement(0) == Judgement::Undefined ? 1 : 0;
            if (row_matters(c, row, options))
                shown.push_back(&row);
            else if (row.differs)
                ++summarised;
        }
        if (rows == 0)
            continue;
        // One transcript alone differs from nothing: its heading counts what it is judged on.
        const std::string heading =
            c.size() == 1
                ? std::to_string(rows) + plural(rows, " row, ", " rows, ") + std::to_string(violated) +
                      plural(violated, " violation, ", " violations, ") + std::to_string(undefined) +
                      plural(undefined, " undefined call", " undefined calls")
                : std::to_string(differing) + " of " + std::to_string(rows) +
                      plural(rows, " row differs", " rows differ") +
                      (summarised ? " (" + std::to_string(summarised) + " only as the locale allows, summarised)" : "");
        out << '\n' << style.paint(std::string(group_name(group)) + ": " + heading, kCyan) << '\n';
        if (group == Group::Classification)
            write_classification_summary(out, c, options);
        if (shown.empty())
            continue;
        write_rows(out, c, shown, options, style);
        for (const Row* row : shown)
            for (std::size_t k = 0; k < c.size(); ++k)
                marked = marked || *mark_of(row->judgement(k)) != '\0';
    }
    if (marked && c.probe == Probe::Extended)
        out << "\n(! the result violates C17/POSIX; ? the call is undefined, so any result is allowed; ~ the result "
               "departs from recommended practice; - not judged on this target)\n";
    else if (marked)
        out << "\n(! the result violates C17/POSIX; ? the call is undefined, so any result is allowed)\n";
    if (any_record_marks(c))
        out << (marked ? "" : "\n") << "(# the line differed between two runs of the same build; @FILE the row's routines came from "
               "another library's FILE)\n";
    write_findings(out, c, options, style);
    write_record_findings(out, c, options, style);
    std::size_t departures = 0;
    if (c.probe == Probe::Extended) {
        write_findings(out, c, options, style, Judgement::Departs, "departures from recommended practice");
        write_extended_summary(out, c, style);
        for (const LibrarySummary& s : c.summary)
            departures += s.departures;
    } else {
        write_summary(out, c, style);
    }
    if (options.baseline) {
        out << '\n';
        render_baseline_report(out, c, *options.baseline);
    }

    std::size_t differing = c.differing_rows();
    const std::string violations =
        std::to_string(c.violations()) + plural(c.violations(), " violation", " violations");
    const std::size_t undefined = c.size() == 1 ? c.summary.front().undefined_calls : 0;
    out << '\n'
        << style.paint((c.size() == 1 ? "total: " + std::to_string(c.rows.size()) + plural(c.rows.size(), " row, ", " rows, ") +
                                            violations + ", " + std::to_string(undefined) +
                                            plural(undefined, " undefined call", " undefined calls")
                                      : "total: " + std::to_string(differing) + " of " + std::to_string(c.rows.size()) +
                                            plural(c.rows.size(), " row differs", " rows differ") + ", " + violations) +
                           (c.probe == Probe::Extended
                                ? ", " + std::to_string(departures) + plural(departures, " departure", " departures") +
                                      " from recommended practice"
                                : std::string()),
                       kBold)
        << '\n';
}

}  // namespace libc_compare
