// HTML output: a self-contained page, findings first: what the transcripts cover, the summary, the
// violations with a program that makes each call, the differing rows, then the classification grids.
#include "coverage.h"
#include "probe.h"
#include "record_marks.h"
#include "render.h"
#include "output_writer.h"
#include "reproducer.h"
#include "table_cells.h"
#include "text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

namespace libc_compare {

namespace {

// Printable ASCII without a backslash, most text, is as escape_visible leaves it and holds no invisible
// character to mark: only what HTML itself reads needs escaping.
bool plain_ascii(std::string_view raw)
{
    return std::all_of(raw.begin(), raw.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f && ch != '\\'; });
}

// Appends text with what HTML itself reads escaped: the runs between those bytes appended whole.
void append_html_escaped(std::string& out, std::string_view text)
{
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char ch = text[at];
        const char* escape = ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : ch == '"' ? "&quot;" : nullptr;
        if (!escape)
            continue;
        out.append(text, run, at - run);
        out += escape;
        run = at + 1;
    }
    out.append(text, run, text.size() - run);
}

// `marks`: invisible characters become marked spans; inside <title>, where
// no markup is read, they are escaped as in the text output instead.
std::string html_escape(std::string_view raw, bool marks = true, Backslash backslash = Backslash::Double)
{
    std::string out;
    if (plain_ascii(raw)) {
        out.reserve(raw.size());
        append_html_escaped(out, raw);
        return out;
    }
    append_html_escaped(out, escape_visible(raw, marks ? InvisibleChars::Keep : InvisibleChars::Escape, backslash));
    return marks ? html_visible_marks(out) : out;
}

// What html_escape() gives, written where it stands in a chain of <<, without a string of its own
// where the text is plain. This and the pieces below hold views and references: they are made and
// written within one expression.
struct Escaped {
    std::string_view raw;
    bool marks;
    Backslash backslash;
};

Escaped escaped(std::string_view raw, bool marks = true, Backslash backslash = Backslash::Double)
{
    return {raw, marks, backslash};
}

Writer& operator<<(Writer& out, const Escaped& text)
{
    if (plain_ascii(text.raw))
        out.put_html_escaped(text.raw);
    else
        out << html_escape(text.raw, text.marks, text.backslash);
    return out;
}

// C source text (a call, a program) as it is: only what HTML itself reads is escaped.
struct Code {
    std::string_view source;
};

Writer& operator<<(Writer& out, const Code& code)
{
    out.put_html_escaped(code.source);
    return out;
}

// A library's name is kept on one line (the style sheet's `l-n{white-space:nowrap}`) in an element of its
// own rather than a span with a class: a page of thousands of inputs names libraries tens of millions of
// times, and this is 11 bytes of markup a name instead of 25. An element the browser has no definition of
// is laid out as a span is: inline, with no style of its own.
constexpr std::string_view kNameOpen = "<l-n>";
constexpr std::string_view kNameClose = "</l-n>";

// What `write` writes, as a string: a piece of the page made once and written many times. `scratch`,
// emptied first, is kept from piece to piece, as making a stream is dear beside a piece.
template <typename Write>
std::string written(std::ostringstream& scratch, Write&& write)
{
    scratch.str(std::string());
    {
        Writer piece(scratch);
        write(piece);
    }
    return scratch.str();
}

// The code of a classification row, or -1.
int code_of(const Row& row)
{
    return row.line && row.group == Group::Classification ? row.line->code : -1;
}

const char* judgement_class(Judgement j)
{
    switch (j) {
    case Judgement::Violates: return "violates";
    case Judgement::Undefined: return "undefined";
    case Judgement::Conforms: return "conforms";
    case Judgement::Departs: return "departs";
    case Judgement::NotJudged: return "not-judged";
    case Judgement::Absent: return "absent";
    case Judgement::None: return "unjudged";
    }
    return "unjudged";
}

// The extended probe's rows have ids of their own, so that a page with both probes links each to its row.
std::string row_id(const Comparison& c, const Row& row)
{
    return row.line ? (c.probe == Probe::Extended ? "extended-row-" : "row-") + std::to_string(row.line->run_order)
                    : std::string();
}

// The extended probe's findings per library: a table of their own under the summary.
void write_extended_summary(Writer& out, const Comparison& c)
{
    out << "<h3>The extended probe's findings</h3>\n<table class=\"summary\" id=\"extended-findings\">\n<thead><tr><th>library</th>"
           "<th>held to Annex F</th><th>departs from recommended practice</th><th>crashed</th><th>hung</th>"
           "<th>absent</th><th>not judged here</th><th>rest lost</th><th>end</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        out << "<tr><td>" << escaped(c.library(k)) << "</td><td>" << (c.annex_f[k] ? "yes" : "no")
            << "</td><td class=\"count\">" << s.departures << "</td><td class=\"count\">" << s.crashed
            << "</td><td class=\"count\">" << s.hung << "</td><td class=\"count\">" << s.absent
            << "</td><td class=\"count\">" << s.not_judged << "</td><td class=\"count\">" << s.rest_lost
            << "</td><td>" << (s.end_missing ? "missing" : "written") << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

// The marks the records give library k's line in a row: unstable between two runs (both runs' text in its
// title), and the other library's file its routines came from.
std::string record_marks(const Comparison& c, const Row& row, std::size_t k)
{
    std::string marks;
    if (const UnstableLine* u = c.unstable(row, k))
        marks += " <span class=\"mark unstable\" title=\"run 1: [" + html_escape(u->runs[0], true, line_backslashes(c)) + "] run 2: [" +
                 html_escape(u->runs[1], true, line_backslashes(c)) + "]\">unstable between two runs</span>";
    if (const std::string* from = row.borrowed_from(k))
        marks += " <span class=\"mark borrowed\">from " + html_escape(*from) + "</span>";
    return marks;
}

// The whole line of library k in a row, escaped, or how it is absent.
std::string shown_line(const Comparison& c, const Row& row, std::size_t k)
{
    std::optional<std::string> result = cell_result(c, row, k);
    return result ? "[" + *result + "]" : c.missing(row, k) ? "(missing)" : "(none)";
}

// A value in a box that scrolls on its own where the value is wider than the screen.
struct ValueBox {
    std::string_view raw;
    const char* extra_class = "";
    Backslash backslash = Backslash::Double;
};

ValueBox value_box(std::string_view raw, const char* extra_class = "", Backslash backslash = Backslash::Double)
{
    return {raw, extra_class, backslash};
}

Writer& operator<<(Writer& out, const ValueBox& box)
{
    return out << "<div class=\"valuebox" << (*box.extra_class ? " " : "") << box.extra_class << "\"><code>"
               << escaped(box.raw, true, box.backslash) << "</code></div>";
}

// A call of the line table, as C.
struct CallBox {
    std::string_view call;
};

CallBox call_box(std::string_view call)
{
    return {call};
}

Writer& operator<<(Writer& out, const CallBox& box)
{
    return out << "<div class=\"valuebox call\"><code>" << Code{box.call} << "</code></div>";
}

// Libraries by name, each in a span of its own.
struct LibraryList {
    const Comparison& c;
    const std::vector<std::size_t>& members;
};

LibraryList library_list(const Comparison& c, const std::vector<std::size_t>& members)
{
    return {c, members};
}

Writer& operator<<(Writer& out, const LibraryList& list)
{
    for (std::size_t m = 0; m < list.members.size(); ++m)
        out << (m ? ", " : "") << kNameOpen << escaped(list.c.library(list.members[m])) << kNameClose;
    return out;
}

// Each column's names as the page lists them, and how many libraries each stands for, made once: a row's
// entries name most columns again, thousands of them where there are thousands of inputs. The columns'
// names are kept end to end in column order, each after ", ", so that a run of neighbouring columns in a
// list (most of a row's largest entry, all but a few columns of a stray row) is written as one copy.
class ColumnNames {
public:
    ColumnNames(const Comparison& c, const RenderOptions& options)
        : c_(c), options_(options), heads_(column_heads(c, options)), position_(column_of_library(c.size(), heads_)),
          libraries_(c.size(), 1)
    {
        for (std::size_t k : heads_)
            libraries_[k] = 1 + column_others(options, k).size();
        starts_.reserve(heads_.size() + 1);
        libraries_before_.reserve(heads_.size() + 1);
        std::size_t libraries = 0;
        for (std::size_t k : heads_) {
            starts_.push_back(listed_.size());
            libraries_before_.push_back(libraries);
            listed_ += ", ";
            listed_ += listed(k);
            libraries += libraries_[k];
        }
        starts_.push_back(listed_.size());
        libraries_before_.push_back(libraries);
        for (const Transcript& t : c.transcripts)
            any_unstable_ = any_unstable_ || !t.unstable.empty();
    }
    // The columns, each named by its first library.
    const std::vector<std::size_t>& heads() const { return heads_; }
    // Whether any transcript's record marks a line unstable between two runs (most often none does).
    bool any_unstable() const { return any_unstable_; }
    // Column k's first library in a span, with the others of its group of identical transcripts listed;
    // `later` with the comma that parts it from the column before it in a list.
    std::string_view of(std::size_t k, bool later = false) const
    {
        if (position_[k] != kNoColumn)
            return run(position_[k], position_[k] + 1, later);
        std::string& names = others_[k];
        if (names.empty())
            names = ", " + listed(k);
        return std::string_view(names).substr(later ? 0 : 2);
    }
    // The columns at positions [first, end) of heads(), listed; `later` as in of().
    std::string_view run(std::size_t first, std::size_t end, bool later) const
    {
        const std::size_t from = starts_[first] + (later ? 0 : 2);
        return std::string_view(listed_).substr(from, starts_[end] - from);
    }
    // Column k's position in heads(), kNoColumn where k heads no column.
    std::size_t position(std::size_t k) const { return position_[k]; }
    // How many libraries the columns at positions [first, end) of heads() stand for.
    std::size_t libraries(std::size_t first, std::size_t end) const
    {
        return libraries_before_[end] - libraries_before_[first];
    }
    // How many libraries the columns stand for.
    std::size_t libraries(const std::vector<std::size_t>& heads) const
    {
        std::size_t libraries = 0;
        for (std::size_t k : heads)
            libraries += libraries_[k];
        return libraries;
    }

private:
    std::string listed(std::size_t k) const
    {
        std::string out = std::string(kNameOpen) + html_escape(c_.library(k)) + std::string(kNameClose);
        const std::vector<std::size_t> others = column_others(options_, k);
        if (others.empty())
            return out;
        const std::vector<std::size_t>& line_ends = options_.columns.of(k).line_ends_only;
        out += " <span class=\"same\">(also ";
        for (std::size_t o = 0; o < others.size(); ++o)
            out += (o ? ", " : "") + std::string(kNameOpen) + html_escape(c_.library(others[o])) + std::string(kNameClose) +
                   (std::find(line_ends.begin(), line_ends.end(), others[o]) != line_ends.end() ? " but for line ends" : "");
        return out + ")</span>";
    }

    const Comparison& c_;
    const RenderOptions& options_;
    std::vector<std::size_t> heads_;
    std::vector<std::size_t> position_;        // per library: its column's position in heads_, or kNoColumn
    std::string listed_;                       // every column's names in column order, each after ", "
    std::vector<std::size_t> starts_;          // per column position, where its ", " starts in listed_; then the end
    std::vector<std::size_t> libraries_before_;  // per column position, the libraries of the columns before it; then all
    mutable std::unordered_map<std::size_t, std::string> others_;  // a library heading no column, made on first use
    std::vector<std::size_t> libraries_;      // per library: 1, and its group's size for a column head
    bool any_unstable_ = false;
};

// Columns, each named by its first library with the others of its group of identical transcripts listed.
struct ColumnList {
    const ColumnNames& names;
    const std::vector<std::size_t>& heads;
};

ColumnList column_list(const ColumnNames& names, const std::vector<std::size_t>& heads)
{
    return {names, heads};
}

// Each run of columns that neighbour one another in the page's order as one copy.
Writer& operator<<(Writer& out, const ColumnList& list)
{
    const std::vector<std::size_t>& heads = list.heads;
    for (std::size_t m = 0; m < heads.size();) {
        const std::size_t first = list.names.position(heads[m]);
        if (first == kNoColumn) {
            out << list.names.of(heads[m], m > 0);
            ++m;
            continue;
        }
        std::size_t end = first + 1;
        const std::size_t start = m;
        for (++m; m < heads.size() && list.names.position(heads[m]) == end; ++m)
            ++end;
        out.put_through(list.names.run(first, end, start > 0));
    }
    return out;
}

// The columns of a list as runs of neighbouring positions in ColumnNames::heads(), in the list's order: a
// row's entry holds thousands of columns where there are thousands of inputs, most of them in a few runs.
class ColumnRuns {
public:
    // The column at `position` after those held.
    void add(std::size_t position) { add(position, position + 1); }
    // The columns at positions [first, end) after those held.
    void add(std::size_t first, std::size_t end)
    {
        if (first >= end)
            return;
        if (!runs_.empty() && runs_.back().second == first)
            runs_.back().second = end;
        else
            runs_.emplace_back(first, end);
        count_ += end - first;
    }
    std::size_t size() const { return count_; }
    std::size_t front() const { return runs_.front().first; }  // the first column's position
    const std::vector<std::pair<std::size_t, std::size_t>>& runs() const { return runs_; }

private:
    std::vector<std::pair<std::size_t, std::size_t>> runs_;  // [first, end) positions
    std::size_t count_ = 0;
};

// The columns a ColumnRuns holds, listed as ColumnList lists them: a copy per run.
struct RunList {
    const ColumnNames& names;
    const ColumnRuns& columns;
};

Writer& operator<<(Writer& out, const RunList& list)
{
    bool later = false;
    for (const auto& [first, end] : list.columns.runs()) {
        out.put_through(list.names.run(first, end, later));
        later = true;
    }
    return out;
}

// How many libraries the columns a ColumnRuns holds stand for.
std::size_t libraries_of(const ColumnNames& names, const ColumnRuns& columns)
{
    std::size_t libraries = 0;
    for (const auto& [first, end] : columns.runs())
        libraries += names.libraries(first, end);
    return libraries;
}

// The header's title: the probe, how many libraries, the reference; the names are on the page.
std::string page_title(const Comparison& c)
{
    const std::string program(program_name(c.probe));
    if (c.size() == 1)
        return program + ": " + c.library(0) + " judged against C17/POSIX";
    return program + ": " + std::to_string(c.size()) + " libraries against " + c.library(c.options.reference);
}

void write_coverage(Writer& out, const Comparison& c, const RenderOptions& options)
{
    out << "<section id=\"coverage\">\n<p>The transcripts cover " << escaped(coverage_sentence(coverage_of(c.probe)))
        << ". ";
    const bool one = c.rows.size() == 1;
    const std::string rows_of = std::string(one ? " row" : " rows") +
                                (c.options.group ? std::string(" of the group ") + group_name(*c.options.group) : "");
    if (c.size() == 1) {
        out << c.rows.size() << rows_of << " judged on their own (";
    } else if (options.porting) {
        const std::size_t changes = porting_changes(c, options.porting->first, options.porting->second).size();
        out << "Porting from " << escaped(c.library(options.porting->first)) << " to "
            << escaped(c.library(options.porting->second)) << ": " << changes << " of " << c.rows.size() << rows_of
            << (one ? " changes its result (" : " change their result (");
    } else {
        out << c.differing_rows() << " of " << c.rows.size() << rows_of << (one ? " differs (" : " differ (");
    }
    out
        << (c.options.mode == Mode::Truth && c.probe == Probe::First ? "predicates by truth" : "values as written") << ", "
        << (c.options.reading == Reading::Posix ? "POSIX reading" : "strict ISO C reading") << "); " << c.violations()
        << (c.violations() == 1 ? " violation" : " violations") << ".</p>\n";
    for (const std::string& warning : c.warnings)
        out << "<p class=\"warning\">" << escaped(warning) << "</p>\n";
    out << "</section>\n";
}

// Per library, the rows whose line differs from the reference's as the mode compares them. Lines alike
// are alike to each other: where every library wrote a line alike the first column's (the row does not
// differ), none differs from the reference's. Two libraries that both wrote no line in a row do not
// differ there, so a row the reference wrote no line in (the row of a stray line, most rows where there
// are many inputs) is read for the libraries that wrote one alone.
std::vector<std::size_t> rows_differing(const Comparison& c)
{
    const std::size_t ref = c.options.reference;
    std::vector<std::size_t> differing(c.size());
    // Comparison::lines_differ() against the reference, with what is the same for every library of a row
    // (the reference's line and truths) found once: a row's lines are compared thousands of times where
    // there are thousands of inputs. The truths are compared by their text, as lines_differ() does.
    std::array<std::string_view, 256> truth_texts;
    for (std::size_t code = 0; code < truth_texts.size(); ++code)
        truth_texts[code] = truth_text(static_cast<std::uint8_t>(code));
    const bool by_truth = c.options.mode == Mode::Truth;
    for (const Row& row : c.rows) {
        if (!row.differs)
            continue;
        const std::optional<std::string_view> mine = c.value(row, ref);
        if (!mine) {
            // Two libraries that both wrote no line do not differ: the others alone are counted.
            for (const auto [k, line] : row.cells)
                ++differing[k];
            continue;
        }
        const std::vector<std::uint8_t>* codes = nullptr;  // the row's truths, where they decide
        const bool truths_decide = by_truth && row.line && row.group == Group::Classification;
        if (truths_decide && static_cast<std::size_t>(row.line->run_order - 1) < c.truths.size())
            codes = &c.truths[static_cast<std::size_t>(row.line->run_order - 1)];
        auto truth = [&](std::size_t k) {
            return codes && k < codes->size() ? truth_texts[(*codes)[k]] : std::string_view();
        };
        const std::string_view my_truth = truths_decide ? truth(ref) : std::string_view();
        const bool my_truth_unreadable = my_truth.find('?') != std::string_view::npos;
        for (std::size_t k = 0; k < c.size(); ++k) {
            const std::optional<std::string_view> theirs = c.value(row, k);
            if (!theirs) {
                ++differing[k];
                continue;
            }
            if (truths_decide) {
                if (truth(k) != my_truth)
                    ++differing[k];
                else if (my_truth_unreadable && *theirs != *mine)
                    ++differing[k];
                continue;
            }
            differing[k] += *theirs != *mine ? 1 : 0;
        }
    }
    return differing;
}

// One line per set of figures: libraries whose figures are all the same share it.
// What the records add: per library its lines unstable between two runs and its rows of another library's
// routines; nothing where no record says either.
void write_record_summary(Writer& out, const Comparison& c)
{
    bool any = false;
    for (const LibrarySummary& s : c.summary)
        any = any || s.unstable || s.borrowed;
    if (!any)
        return;
    out << "<h3>What the build records add</h3>\n<table class=\"summary\" id=\"record-findings\">\n<thead><tr>"
           "<th>library</th><th>unstable lines</th><th>rows of another library's routines</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        if (!s.unstable && !s.borrowed)
            continue;
        out << "<tr><td>" << escaped(c.library(k)) << "</td><td class=\"count" << (s.unstable ? " unstable" : "")
            << "\" data-label=\"unstable lines\">" << s.unstable << "</td><td class=\"count\" data-label=\"rows of "
               "another library's routines\">"
            << s.borrowed << (s.borrowed ? " (most were linked from " + html_escape(own_source(c.transcripts[k])) + ")" : "")
            << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n<dl class=\"columns\">\n<dt>unstable lines</dt><dd>lines that differed between two "
           "runs of the same build, counted apart from the judgements: the library read memory it should not have, "
           "or depends on something outside the call</dd>\n<dt>rows of another library's routines</dt><dd>rows whose "
           "routines the link took from another file than the one it took most of them from (marked "
           "<i>from FILE</i>)</dd>\n</dl>\n";
}

// A transcript judged on its own differs from nothing: its summary counts what it is judged on.
void write_single_summary(Writer& out, const Comparison& c)
{
    const LibrarySummary& s = c.summary.front();
    out << "<section id=\"summary\">\n<h2>Summary</h2>\n<table class=\"summary\">\n<thead><tr><th>library</th>"
           "<th>violations</th><th>undefined calls</th><th>rows missing</th></tr></thead>\n<tbody>\n<tr><td class=\"libs\">"
        << library_list(c, {0}) << "</td><td class=\"count" << (s.violations ? " violates" : "")
        << "\" data-label=\"violations\">" << s.violations << "</td><td class=\"count\" data-label=\"undefined calls\">"
        << s.undefined_calls << "</td><td class=\"count\" data-label=\"rows missing\">" << s.missing
        << "</td></tr>\n</tbody>\n</table>\n<dl class=\"columns\">\n<dt>" << summary_columns().front().name
        << "</dt><dd>" << summary_columns().front().meaning
        << "</dd>\n<dt>undefined calls</dt><dd>rows of calls whose behaviour is undefined: any result, or none, is "
           "allowed</dd>\n<dt>rows missing</dt><dd>rows after the end of a transcript cut short, not judged</dd>\n"
           "</dl>\n</section>\n";
}

void write_summary(Writer& out, const Comparison& c)
{
    if (c.size() == 1) {
        write_single_summary(out, c);
        if (c.probe == Probe::Extended)
            write_extended_summary(out, c);
        write_record_summary(out, c);
        return;
    }
    const std::size_t ref = c.options.reference;
    using Figures = std::array<std::size_t, 5>;
    std::vector<std::pair<Figures, std::vector<std::size_t>>> lines;
    std::map<Figures, std::size_t> line_index;
    const std::vector<std::size_t> differing = rows_differing(c);
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        Figures f = {differing[k], s.violations, s.undefined_differing, s.unspecified_variations, s.missing};
        auto [at, fresh] = line_index.try_emplace(f, lines.size());
        if (fresh)
            lines.push_back({f, {k}});
        else
            lines[at->second].second.push_back(k);
    }
    const auto& columns = summary_columns();
    out << "<section id=\"summary\">\n<h2>Per library</h2>\n<table class=\"summary\">\n<thead><tr><th>libraries</th>"
           "<th>rows differing from "
        << escaped(c.library(ref)) << "</th>";
    for (const SummaryColumn& column : columns)
        out << "<th>" << column.name << "</th>";
    out << "<th>rows missing</th></tr></thead>\n<tbody>\n";
    // Each count carries its column's name, which a narrow screen shows beside it instead of the header.
    std::vector<std::string> labels = {"rows differing"};
    for (const SummaryColumn& column : columns)
        labels.push_back(column.name);
    labels.push_back("rows missing");
    for (const auto& [f, members] : lines) {
        out << "<tr><td class=\"libs\">" << library_list(c, members) << "</td>";
        for (std::size_t m = 0; m < f.size(); ++m)
            out << "<td class=\"count" << (m == 1 && f[m] ? " violates" : "") << "\" data-label=\"" << labels[m]
                << "\">" << f[m] << "</td>";
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n<dl class=\"columns\">\n<dt>rows differing</dt><dd>rows where the library's "
           "line is not the reference's ("
        << (c.options.mode == Mode::Truth && c.probe == Probe::First ? "the predicates compared by truth" : "compared as written")
        << "), or one of them wrote none</dd>\n";
    for (const SummaryColumn& column : columns)
        out << "<dt>" << column.name << "</dt><dd>" << column.meaning << "</dd>\n";
    out << "<dt>rows missing</dt><dd>rows after the end of a transcript cut short, not judged</dd>\n</dl>\n";
    if (c.probe == Probe::Extended)
        write_extended_summary(out, c);
    write_record_summary(out, c);
    out << "</section>\n";
}

// Findings: per set of libraries with the same violations (the same rows, the same lines written),
// each violated call with the written and expected lines, its clause and a program that makes it.
void write_findings(Writer& out, const Comparison& c, const ColumnNames& names)
{
    std::vector<std::pair<std::vector<std::string>, std::vector<std::size_t>>> sets;
    std::map<std::vector<std::string>, std::size_t> set_index;
    std::vector<std::vector<const Row*>> violated(c.size());
    for (const Row& row : c.rows)
        if (row.any_violation())
            for (std::size_t k = 0; k < c.size(); ++k)
                if (row.judgement(k) == Judgement::Violates)
                    violated[k].push_back(&row);
    for (std::size_t k : names.heads()) {
        if (violated[k].empty())
            continue;
        std::vector<std::string> key;
        for (const Row* row : violated[k]) {
            const std::optional<std::string_view> wrote = c.value(*row, k);
            key.push_back(std::to_string(row->line->run_order) + (wrote ? "=" + std::string(*wrote) : std::string(" none")));
        }
        auto [at, fresh] = set_index.try_emplace(key, sets.size());
        if (fresh)
            sets.push_back({std::move(key), {k}});
        else
            sets[at->second].second.push_back(k);
    }
    // Libraries that violate alike make the same call with the same i before it: one program for them all,
    // kept escaped as the page shows it.
    std::map<std::tuple<const Row*, long long, int>, std::string> programs;
    std::ostringstream scratch;
    auto program = [&](const Row& row, long long i_before, int int_bits) -> std::string_view {
        auto [at, fresh] = programs.try_emplace({&row, i_before, int_bits});
        if (fresh) {
            const std::string source = reproducer(*row.line, c.options.reading, i_before, int_bits);
            at->second = written(scratch, [&](Writer& piece) { piece << Code{source}; });
        }
        return at->second;
    };
    // What a finding shows of its row alone, the same for every library that violates there (its call,
    // before the line written; its clause, before the program): made once a row.
    struct RowPieces {
        std::string call, clause;
    };
    std::unordered_map<const Row*, RowPieces> pieces;
    auto pieces_of = [&](const Row& row) -> const RowPieces& {
        auto [at, fresh] = pieces.try_emplace(&row);
        if (fresh) {
            at->second.call = written(scratch, [&](Writer& piece) {
                piece << "<p class=\"call\"><a href=\"#" << row_id(c, row) << "\">row " << row.line->run_order << "</a> "
                      << group_name(row.group) << "</p>\n" << call_box(row.line->call) << "\n<p class=\"lbl\">wrote</p>";
            });
            at->second.clause = written(scratch, [&](Writer& piece) {
                piece << "\n<p class=\"clause\">" << escaped(row.verdict(c.options.reading)->clause) << "</p>\n"
                      << "<details class=\"reproducer\"><summary>reproducer: a C program that makes this call</summary>\n"
                         "<pre class=\"valuebox\" tabindex=\"0\">";
            });
        }
        return at->second;
    };
    out << "<section id=\"findings\">\n<h2>Findings</h2>\n";
    if (sets.empty())
        out << "<p>No library violates C17/POSIX on these calls.</p>\n";
    for (const auto& [key, members] : sets) {
        const std::size_t k = members.front();
        out << "<div class=\"library-findings\">\n<h3>" << column_list(names, members) << " <small>"
            << violated[k].size() << (violated[k].size() == 1 ? " violation" : " violations") << "</small></h3>\n";
        for (const Row* row : violated[k]) {
            const Verdict* v = row->verdict(c.options.reading);
            const std::optional<std::string_view> wrote = c.value(*row, k);
            const std::optional<std::string_view> expected = c.expected(*row, k);
            const RowPieces& shared = pieces_of(*row);
            out << "<div class=\"finding\" id=\"" << (c.probe == Probe::Extended ? "extended-" : "") << "finding-" << k
                << "-" << row->line->run_order << "\">\n" << shared.call
                << value_box(wrote ? "[" + std::string(*wrote) + "]" : "no line", "wrote", line_backslashes(c)) << "\n<p class=\"lbl\">expected</p>"
                << value_box(expected ? "[" + std::string(*expected) + "]" : "a line that keeps: " + std::string(v->expected), "expected", line_backslashes(c))
                << shared.clause << program(*row, library_i_before(c, *row, k), c.transcripts[k].int_bits)
                << "</pre></details>\n</div>\n";
        }
        out << "</div>\n";
    }
    out << "</section>\n";
}

// The probe's size per library from the build records, beside the findings: what each library's
// printf, sscanf and the rest cost a program that links them.
void write_sizes(Writer& out, const Comparison& c, const RenderOptions& options)
{
    const SizeTable table = size_table(c, options);
    if (table.columns.empty())
        return;
    out << "<section id=\"sizes\">\n<h2>Sizes</h2>\n<p>The probe's size in bytes, from each library's build "
           "record:</p>\n<div class=\"valuebox\"><table class=\"summary\" id=\"probe-sizes\">\n<thead><tr><th>library</th>";
    for (const std::string& column : table.columns)
        out << "<th>" << escaped(column) << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        out << "<tr><td class=\"libs\">" << library_list(c, {k}) << "</td>";
        for (std::size_t m = 0; m < table.columns.size(); ++m)
            out << "<td class=\"count\" data-label=\"" << escaped(table.columns[m]) << "\">" << table.cells[k][m]
                << "</td>";
        out << "</tr>\n";
    }
    out << "</tbody>\n</table></div>\n<dl class=\"columns\">\n<dt>text, data, bss</dt><dd>the probe binary's "
           "sections, as binutils' size counts them</dd>\n<dt>C library text</dt><dd>the part of text the linker map "
           "lays out from the C library's files</dd>\n<dt>a routine</dt><dd>the text of the C library's member that "
           "defines it and of every member that one refers to: what linking that routine alone brings in (shared "
           "members count for each routine)</dd>\n<dt>-</dt><dd>the build cannot tell: the routine is in a shared "
           "library or DLL, not in the program, or the build has no linker map</dd>\n</dl>\n</section>\n";
}

// More names than this in a row's largest set are folded under its first name and their number.
constexpr std::size_t kFoldedNames = 6;

// A row's values, libraries with the same line and judgement sharing one entry; the reference's first.
// `lines`: room for a table row's lines, kept from row to row.
void write_value_groups(Writer& out, const Comparison& c, const RenderOptions& options, const ColumnNames& names,
                        const Row& row, std::vector<std::string_view>& lines)
{
    struct Entry {
        std::string shown;
        Judgement judgement;
        ColumnRuns members;
        std::string marks;  // record_marks(): the same for every member
    };
    std::vector<Entry> entries;
    // What makes two lines one entry: the same judgement, marks and line (or the same way of having none).
    // A line is a view into its transcript, so that thousands of inputs cost a lookup each, not a string.
    struct Key {
        std::optional<std::string_view> result;
        bool missing;  // where there is no line: the transcript ended before the row
        Judgement judgement;
        std::string marks;
        bool operator==(const Key& other) const
        {
            return result == other.result && missing == other.missing && judgement == other.judgement &&
                   marks == other.marks;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            const std::hash<std::string_view> hash;
            return hash(key.result.value_or(std::string_view())) ^ (hash(key.marks) << 1) ^
                   (static_cast<std::size_t>(key.judgement) << 2 | (key.result ? 2 : 0) | key.missing);
        }
    };
    std::unordered_map<Key, std::size_t, KeyHash> index;
    const std::size_t ref = c.options.reference;
    // The previous column's line and entry: neighbouring columns most often wrote the same line, or none,
    // which then joins that entry without its result found after the label or looked up.
    constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
    std::size_t last_entry = kNoEntry;
    std::optional<std::string_view> last_line;
    Judgement last_judgement = Judgement::None;
    bool last_missing = false;
    std::string last_marks;
    // Marks come from an unstable line's record or a borrowed routine; most pages have neither.
    const bool may_mark = names.any_unstable() || !row.borrowed().empty();
    auto add = [&](std::size_t k, std::optional<std::string_view> line) {
        const Judgement judgement = row.judgement(k);
        std::string marks = may_mark ? record_marks(c, row, k) : std::string();
        const bool missing = !line && c.missing(row, k);
        if (last_entry != kNoEntry && line == last_line && judgement == last_judgement && missing == last_missing &&
            marks == last_marks) {
            entries[last_entry].members.add(names.position(k));
            return;
        }
        Key key{line ? cell_view(c, row, k) : std::nullopt, missing, judgement, marks};
        auto [at, fresh] = index.try_emplace(std::move(key), entries.size());
        if (fresh)
            entries.push_back({shown_line(c, row, k), at->first.judgement, {}, at->first.marks});
        entries[at->second].members.add(names.position(k));
        last_entry = at->second;
        last_line = line;
        last_judgement = judgement;
        last_missing = missing;
        last_marks = std::move(marks);
    };
    // One entry per column: identical transcripts share one, named by its first library.
    const std::size_t ref_column = column_of(options, ref);
    add(ref_column, c.value(row, ref_column));
    const std::vector<std::size_t>& heads = names.heads();
    if (row.line) {
        // A table row, which nearly every column wrote: its lines gathered first, their loads overlapping.
        gather_lines(c, row, heads, lines);
        for (std::size_t h = 0; h < heads.size(); ++h) {
            prefetch_line(lines, h + kPrefetchAhead);
            if (heads[h] != ref_column)
                add(heads[h], lines[h].data() ? std::optional<std::string_view>(lines[h]) : std::nullopt);
        }
    } else if (row.judgements().empty() && row.borrowed().empty()) {
        // A stray row judged nowhere and of no routines: every column that wrote no line there is the
        // same entry (no line, none missing, no judgement, no marks), which each run of them joins at once.
        const std::size_t ref_position = names.position(ref_column);
        std::size_t absent = kNoEntry;
        auto add_absent = [&](std::size_t from, std::size_t to) {  // the columns at positions [from, to)
            for (; from < to && absent == kNoEntry; ++from)
                if (heads[from] != ref_column) {
                    add(heads[from], std::nullopt);
                    absent = last_entry;
                }
            if (from >= to)
                return;
            ColumnRuns& members = entries[absent].members;
            if (ref_position >= from && ref_position < to) {
                members.add(from, ref_position);
                from = ref_position + 1;
            }
            members.add(from, to);
            last_entry = absent;
            last_line = std::nullopt;
            last_judgement = Judgement::None;
            last_missing = false;
            last_marks.clear();
        };
        std::size_t next = 0;
        for (const auto [k, line] : row.cells) {
            const std::size_t at = names.position(k);
            if (at == kNoColumn)
                continue;
            add_absent(next, at);
            if (k != ref_column)
                add(k, c.transcripts[k].lines[line]);
            next = at + 1;
        }
        add_absent(next, heads.size());
    } else {
        // Another stray row, which few columns wrote: one walk over its (library, line) pairs, the columns in order.
        Cells::Iterator cell = row.cells.begin();
        const Cells::Iterator cells_end = row.cells.end();
        for (std::size_t k : heads) {
            while (cell != cells_end && (*cell).first < k)
                ++cell;
            if (k == ref_column)
                continue;
            const bool wrote = cell != cells_end && (*cell).first == k;
            add(k, wrote ? std::optional<std::string_view>(c.transcripts[k].lines[(*cell).second]) : std::nullopt);
        }
    }
    // The largest set of many names is folded, so that every row does not list most libraries again.
    std::size_t largest = 0;
    for (std::size_t e = 1; e < entries.size(); ++e)
        if (entries[e].members.size() > entries[largest].members.size())
            largest = e;
    out << "<div class=\"values\">\n";
    for (const Entry& e : entries) {
        out << "<div class=\"value " << judgement_class(e.judgement) << "\" data-judgement=\""
            << judgement_class(e.judgement) << "\" data-libraries=\"" << libraries_of(names, e.members)
            << "\"><div class=\"names\">";
        if (&e == &entries[largest] && e.members.size() > kFoldedNames)
            out << "<details><summary>" << escaped(c.library(heads[e.members.front()])) << " and "
                << e.members.size() - 1 << " others</summary>" << RunList{names, e.members} << "</details>";
        else
            out << RunList{names, e.members};
        if (e.judgement == Judgement::Violates) {
            const std::optional<std::string_view> expected = c.expected(row, heads[e.members.front()]);
            out << " <span class=\"mark\" title=\"expected: "
                << escaped(expected ? *expected : row.verdict(c.options.reading)->expected, true, line_backslashes(c)) << "\">violates</span>";
        } else if (e.judgement == Judgement::Undefined) {
            out << " <span class=\"mark\">undefined</span>";
        } else if (e.judgement == Judgement::Departs || e.judgement == Judgement::NotJudged) {
            const std::optional<std::string_view> expected = c.expected(row, heads[e.members.front()]);
            out << " <span class=\"mark\" title=\"recommended: " << escaped(expected ? *expected : std::string_view(), true, line_backslashes(c)) << "\">"
                << (e.judgement == Judgement::Departs ? "departs from recommended practice" : "not judged here")
                << "</span>";
        }
        out << e.marks << "</div>" << value_box(e.shown, "", line_backslashes(c)) << "</div>\n";
    }
    out << "</div>\n";
}

void write_facts(Writer& out, const Comparison& c, const RenderOptions& options)
{
    bool any = false;
    for (const auto& facts : options.facts)
        any = any || facts.has_value();
    if (!any)
        return;
    out << "<section id=\"builds\">\n<details>\n<summary><h2>Library builds</h2> versions, targets, linkage and "
           "where each routine came from</summary>\n<div class=\"facts\">\n";
    for (std::size_t k = 0; k < c.size() && k < options.facts.size(); ++k) {
        if (!options.facts[k])
            continue;
        out << "<dl class=\"build\" data-library=\"" << k << "\"><dt class=\"name\">" << escaped(c.library(k))
            << "</dt>\n";
        for (const auto& [label, value] : options.facts[k]->fields)
            out << "<dt>" << escaped(label) << "</dt><dd>" << escaped(value) << "</dd>\n";
        out << "</dl>\n";
    }
    out << "</div>\n</details>\n</section>\n";
}

void write_rows(Writer& out, const Comparison& c, const RenderOptions& options, const ColumnNames& names)
{
    out << "<section id=\"differences\">\n<h2>"
        << (options.porting ? "Calls whose result changes"
            : options.all   ? "All rows"
                            : "Rows that differ or violate")
        << "</h2>\n";
    bool any = false;
    std::vector<std::string_view> lines;
    for (const Row& row : c.rows) {
        if (!row_matters(c, row, options))
            continue;
        any = true;
        const std::string id = row_id(c, row);
        out << "<div class=\"row" << (row.differs ? " differs" : "") << "\"" << (id.empty() ? "" : " id=\"" + id + "\"")
            << ">\n<p class=\"head\"><b>" << (row.line ? "row " + std::to_string(row.line->run_order) : "a line of no row")
            << "</b> " << group_name(row.group) << " <code>" << escaped(row.label(), true, line_backslashes(c)) << "</code></p>\n";
        if (row.line)
            out << call_box(row.line->call) << "\n";
        write_value_groups(out, c, options, names, row, lines);
        if (const Verdict* v = row.verdict(c.options.reading))
            out << "<p class=\"clause\"><b>" << standard_name(v->standard) << "</b> " << escaped(v->clause) << "</p>\n";
        out << "</div>\n";
    }
    if (!any)
        out << "<p>No row differs.</p>\n";
    out << "</section>\n";
}

// Library k's truth in a classification row ('0', '1' or '?' per predicate), or empty where it wrote no line.
std::string_view truth_in(const Comparison& c, const Row* row, std::size_t k)
{
    return row ? c.truth(*row, k) : std::string_view();
}

// Classification rows whose truth differs from the reference's but that the rows above leave out
// (variations the locale allows, summarised): runs of codes that every library answers alike share
// one entry, with an anchor for each of its rows, so that every marked grid cell leads somewhere.
void write_summarised_rows(Writer& out, const Comparison& c, const RenderOptions& options, const ColumnNames& names,
                           const std::array<const Row*, 256>& rows)
{
    const std::size_t ref = c.options.reference;
    // The truths are compared first: most rows' agree, which settles it without row_matters().
    auto summarised = [&](const Row* row) {
        if (!row)
            return false;
        const std::string_view mine = truth_in(c, row, ref);
        bool differs = false;
        for (std::size_t k = 0; k < c.size() && !differs; ++k)
            differs = truth_in(c, row, k) != mine;
        return differs && !row_matters(c, *row, options);
    };
    auto truths = [&](const Row* row) {
        std::vector<std::string_view> t;
        t.reserve(c.size());
        for (std::size_t k = 0; k < c.size(); ++k)
            t.push_back(truth_in(c, row, k));
        return t;
    };
    bool any = false;
    for (std::size_t code = 0; code < 256;) {
        if (!summarised(rows[code])) {
            ++code;
            continue;
        }
        std::size_t last = code;
        const std::vector<std::string_view> first = truths(rows[code]);
        while (last + 1 < 256 && summarised(rows[last + 1]) && truths(rows[last + 1]) == first &&
               rows[last + 1]->line->run_order == rows[last]->line->run_order + 1)
            ++last;
        if (!any)
            out << "<section id=\"summarised\">\n<h2>Classification rows the locale leaves open</h2>\n<p>Codes whose "
                   "classes differ from "
                << escaped(c.library(ref)) << "'s as C17 allows (summarised, not violations):</p>\n";
        any = true;
        char range[32];
        std::snprintf(range, sizeof range, code == last ? "0x%02zx" : "0x%02zx-0x%02zx", code, last);
        const Row& row = *rows[code];
        out << "<div class=\"row\" id=\"" << row_id(c, row) << "\">";
        for (std::size_t other = code + 1; other <= last; ++other)
            out << "<span id=\"" << row_id(c, *rows[other]) << "\"></span>";
        out << "\n<p class=\"head\"><b>rows " << row.line->run_order;
        if (last != code)
            out << "-" << rows[last]->line->run_order;
        out << "</b> codes " << range << "</p>\n<div class=\"values\">\n";
        std::vector<std::pair<std::string, std::vector<std::size_t>>> entries;
        for (std::size_t k : [&] {
                 std::vector<std::size_t> order = {column_of(options, ref)};
                 for (std::size_t k : names.heads())
                     if (k != order.front())
                         order.push_back(k);
                 return order;
             }()) {
            std::string shown;
            if (first[k].empty())
                shown = "(none)";
            else
                for (std::size_t p = 0; p < kPredicates.size(); ++p)
                    shown += std::string(p ? " " : "") + kPredicates[p] + "=" +
                             (first[k][p] == '1' ? "true" : first[k][p] == '0' ? "false" : "?");
            auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == shown; });
            if (same == entries.end())
                entries.push_back({shown, {k}});
            else
                same->second.push_back(k);
        }
        for (const auto& [shown, members] : entries)
            out << "<div class=\"value\"><div class=\"names\">" << column_list(names, members) << "</div>"
                << value_box(shown) << "</div>\n";
        out << "</div>\n";
        if (const Verdict* v = row.verdict(c.options.reading))
            out << "<p class=\"clause\"><b>" << standard_name(v->standard) << "</b> " << escaped(v->clause) << "</p>\n";
        out << "</div>\n";
        code = last + 1;
    }
    if (any)
        out << "</section>\n";
}

// The sweep by truth: one grid per predicate and distinct pattern, with the libraries that share it
// named above it; '0', '1', '?' (unreadable) or absent (no line) per code.
void write_grids(Writer& out, const Comparison& c, const RenderOptions& options, const ColumnNames& names,
                 const std::array<const Row*, 256>& rows)
{
    // Codes a library wrote twice: (library, code) -> the second line's truth.
    std::map<std::pair<std::size_t, std::size_t>, std::pair<std::string, std::uint32_t>> repeated;
    for (const Repeat& r : c.repeats)
        if (const int code = line_table()[static_cast<std::size_t>(r.run_order - 1)].code; code >= 0)
            repeated[{r.library, static_cast<std::size_t>(code)}] = {
                truth_of(c.transcripts[r.library].lines[r.extra_line]), r.extra_line};
    auto values = true_values(c);
    const std::size_t ref = c.options.reference;
    // Per code, the row's truths of every library (Comparison::truth() without a lookup per cell).
    std::array<std::string_view, 256> truth_texts;
    for (std::size_t code = 0; code < truth_texts.size(); ++code)
        truth_texts[code] = truth_text(static_cast<std::uint8_t>(code));
    std::array<const std::vector<std::uint8_t>*, 256> codes_of{};
    for (std::size_t code = 0; code < 256; ++code)
        if (const Row* row = rows[code]; row && row->line &&
                                         static_cast<std::size_t>(row->line->run_order - 1) < c.truths.size())
            codes_of[code] = &c.truths[static_cast<std::size_t>(row->line->run_order - 1)];
    auto truth = [&](std::size_t code, std::size_t k) {
        const std::vector<std::uint8_t>* codes = codes_of[code];
        return codes && k < codes->size() ? truth_texts[(*codes)[k]] : std::string_view();
    };
    // The reference's bit per predicate and code, as a pattern's bits have it ('n' where it wrote no line).
    std::array<std::array<char, 256>, kPredicates.size()> reference_bits;
    for (std::size_t code = 0; code < 256; ++code) {
        const std::string_view t = truth(code, ref);
        for (std::size_t p = 0; p < kPredicates.size(); ++p)
            reference_bits[p][code] = t.empty() ? 'n' : t[p];
    }
    out << "<section id=\"classification\">\n<h2>Classification sweep</h2>\n"
           "<p class=\"legend\"><span class=\"swatch t1\" data-value=\"true\">true</span> "
           "<span class=\"swatch t0\" data-value=\"false\">false</span> "
           "<span class=\"swatch none\" data-value=\"none\">no line</span> "
           "<span class=\"swatch damaged\" data-value=\"damaged\">unreadable</span> "
           "<span class=\"swatch t1 differs\">differs from "
        << escaped(c.library(ref)) << " (a link to its row)</span></p>\n";
    // The pattern of each column per predicate: per code 'n' (no line), '0', '1' or '?', and its repeats;
    // the columns that share one, in the order of the columns. One pass over each column's lines.
    // A pattern's bits ('n', '0', '1' or '?' per code, what its grid shows) and the columns that share it.
    struct Pattern {
        std::string bits;
        std::vector<std::size_t> members;
    };
    using Patterns = std::vector<Pattern>;
    std::array<Patterns, kPredicates.size()> patterns_of;
    std::array<std::unordered_map<std::string, std::size_t>, kPredicates.size()> pattern_index;
    // A column's pattern is its bits and then its repeats (each naming its code), so that columns with the
    // same bits and the same repeats share one.
    std::array<std::string, kPredicates.size()> bits, repeats;
    std::string pattern;
    for (std::size_t p = 0; p < kPredicates.size(); ++p)
        bits[p].assign(256, 'n');
    for (std::size_t k : names.heads()) {
        for (std::size_t p = 0; p < kPredicates.size(); ++p)
            repeats[p].clear();
        for (std::size_t code = 0; code < 256; ++code) {
            const std::string_view t = truth(code, k);
            for (std::size_t p = 0; p < kPredicates.size(); ++p)
                bits[p][code] = t.empty() ? 'n' : t[p];
            if (repeated.empty())
                continue;
            const auto repeat = repeated.find({k, code});
            for (std::size_t p = 0; p < kPredicates.size(); ++p) {
                if (repeat != repeated.end())
                    repeats[p] += "r" + std::to_string(code) + repeat->second.first[p] + ":" +
                                  std::to_string(repeat->second.second) + ";";
            }
        }
        for (std::size_t p = 0; p < kPredicates.size(); ++p) {
            pattern.assign(bits[p]).append(repeats[p]);
            auto [at, fresh] = pattern_index[p].try_emplace(pattern, patterns_of[p].size());
            if (fresh)
                patterns_of[p].push_back({bits[p], {k}});
            else
                patterns_of[p][at->second].members.push_back(k);
        }
    }
    // A grid has a cell for every code, millions of them on a page of many inputs: its attributes of one word
    // are left unquoted and its end tag out (a cell's end tag may be left out: the next cell, or the end
    // of its line, ends it), which the browser reads as the same table.
    // A cell that neither differs nor conflicts, per code and value ('n', '1', '0', '?'), once made.
    std::array<std::array<std::string, 4>, 256> plain_cells;
    // A grid's line of 16 such cells is the same wherever it stands, in every predicate's grids: most
    // grids share most of their lines, each written whole once made. Keyed by its first code's high
    // digit and its 16 bits.
    std::unordered_map<std::string, std::string> plain_lines;
    std::string line_key;
    constexpr char kHex[] = "0123456789abcdef";
    auto plain_cell = [&](std::size_t code, char bit) -> const std::string& {
        std::string& plain = plain_cells[code][bit == 'n' ? 0 : bit == '1' ? 1 : bit == '0' ? 2 : 3];
        if (plain.empty()) {
            const char* cls = bit == 'n' ? "none" : bit == '1' ? "t1" : bit == '0' ? "t0" : "damaged";
            const char* value = bit == 'n' ? "none" : bit == '1' ? "true" : bit == '0' ? "false" : "damaged";
            const char hex_digits[2] = {kHex[code / 16], kHex[code % 16]};
            const std::string_view hex(hex_digits, 2);
            plain.reserve(128);
            for (std::string_view piece : {std::string_view("<td class="), std::string_view(cls),
                                           std::string_view(" data-code="), hex, std::string_view(" data-value="),
                                           std::string_view(value), std::string_view(" title=\"0x"), hex,
                                           std::string_view(": "), std::string_view(value), std::string_view("\">"),
                                           hex})
                plain += piece;
        }
        return plain;
    };
    for (std::size_t p = 0; p < kPredicates.size(); ++p) {
        const Patterns& patterns = patterns_of[p];
        out << "<h3>" << kPredicates[p] << " <small>" << patterns.size()
            << (patterns.size() == 1 ? " pattern" : " patterns") << "</small></h3>\n<div class=\"grids\">\n";
        for (const Pattern& shared : patterns) {
            const std::vector<std::size_t>& members = shared.members;
            const std::size_t k = members.front();
            // What the members return for true, each value with the libraries that return it.
            std::vector<std::pair<std::string, std::vector<std::size_t>>> trues;
            for (std::size_t m : members) {
                std::string text;
                for (long long v : values[m][p])
                    text += (text.empty() ? "" : ", ") + std::to_string(v);
                if (text.empty())
                    text = "-";
                auto same = std::find_if(trues.begin(), trues.end(), [&](const auto& e) { return e.first == text; });
                if (same == trues.end())
                    trues.push_back({text, {m}});
                else
                    same->second.push_back(m);
            }
            out << "<figure><figcaption><span class=\"members\">" << column_list(names, members) << "</span>";
            for (const auto& [text, who] : trues) {
                out << "<br><small>true is " << text;
                if (trues.size() > 1)
                    out << ": " << column_list(names, who);
                out << "</small>";
            }
            out << "</figcaption>\n<table class=\"grid\" data-library=\"" << k << "\" data-libraries=\""
                << names.libraries(members) << "\" data-predicate=\"" << kPredicates[p] << "\">\n";
            const bool is_ref = std::find(members.begin(), members.end(), column_of(options, ref)) != members.end();
            for (int hi = 0; hi < 16; ++hi) {
                const std::size_t line_start = static_cast<std::size_t>(hi * 16);
                bool plain_line = true;
                for (std::size_t code = line_start; code < line_start + 16 && plain_line; ++code) {
                    const char bit = shared.bits[code];
                    plain_line = (is_ref || bit == reference_bits[p][code]) &&
                                 (repeated.empty() || repeated.find({k, code}) == repeated.end());
                }
                if (plain_line) {
                    line_key.assign(1, kHex[hi]).append(shared.bits, line_start, 16);
                    auto [at, fresh] = plain_lines.try_emplace(line_key);
                    std::string& whole = at->second;
                    if (fresh) {
                        whole = "<tr>";
                        for (std::size_t code = line_start; code < line_start + 16; ++code)
                            whole += plain_cell(code, shared.bits[code]);
                        whole += "</tr>\n";
                    }
                    out << whole;
                    continue;
                }
                out << "<tr>";
                for (int lo = 0; lo < 16; ++lo) {
                    const auto code = static_cast<std::size_t>(hi * 16 + lo);
                    const char bit = shared.bits[code];
                    const char* cls = bit == 'n' ? "none" : bit == '1' ? "t1" : bit == '0' ? "t0" : "damaged";
                    const bool differs = !is_ref && bit != reference_bits[p][code];
                    const Row* row = rows[code];
                    const char hex_digits[2] = {kHex[hi], kHex[lo]};
                    const std::string_view hex(hex_digits, 2);
                    const char* value = bit == 'n' ? "none" : bit == '1' ? "true" : bit == '0' ? "false" : "damaged";
                    const auto repeat = repeated.empty() ? repeated.end() : repeated.find({k, code});
                    // Most cells neither differ nor conflict: such a cell is the same wherever it stands.
                    if (!differs && repeat == repeated.end()) {
                        out << plain_cell(code, bit);
                        continue;
                    }
                    out << "<td class=\"" << cls;
                    if (differs)
                        out << " differs";
                    if (repeat != repeated.end())
                        out << " conflict";
                    out << "\" data-code=" << hex << " data-value=" << value << " title=\"0x" << hex << ": " << value;
                    if (repeat != repeated.end()) {
                        const char other = repeat->second.first[p];
                        out << "; written again at line " << repeat->second.second + 1 << ": "
                            << (other == '1' ? "true" : other == '0' ? "false" : "damaged");
                    }
                    out << "\">";
                    // Every differing cell's row is on the page: above, or among the summarised ones.
                    if (differs && row)
                        out << "<a href=\"#" << row_id(c, *row) << "\">" << hex << "</a>";
                    else
                        out << hex;
                }
                out << "</tr>\n";
            }
            out << "</table></figure>\n";
        }
        out << "</div>\n";
    }
    std::vector<std::string> locale = locale_classes(c);
    std::vector<std::pair<std::string, std::vector<std::size_t>>> classes;
    for (std::size_t k : names.heads()) {
        auto same = std::find_if(classes.begin(), classes.end(), [&](const auto& e) { return e.first == locale[k]; });
        if (same == classes.end())
            classes.push_back({locale[k], {k}});
        else
            same->second.push_back(k);
    }
    out << "<p>Codes 0x80 to 0xff, which the C locale leaves to each library:</p>\n<ul class=\"locale\">\n";
    for (const auto& [text, members] : classes)
        out << "<li>" << column_list(names, members) << ": " << escaped(text) << "</li>\n";
    out << "</ul>\n</section>\n";
}

void write_notes(Writer& out, const Comparison& c)
{
    if (c.notes.empty())
        return;
    out << "<section id=\"notes\">\n<h2>Notes on the inputs</h2>\n";
    for (const std::string& note : c.notes)
        out << "<p class=\"note\">" << escaped(note) << "</p>\n";
    out << "</section>\n";
}

void write_head(Writer& out, const std::string& title, bool extended)
{
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
        << escaped(title, false)
        << "</title>\n<style>\n"
           "body{font-family:sans-serif;margin:0}\n"
           "header{position:sticky;top:0;background:#fff;border-bottom:1px solid #ccc;padding:.3em 1em;z-index:2}\n"
           "header h1{font-size:1.1em;margin:0}\n"
           "main{padding:0 1em}\nh2{font-size:1.2em;margin:.8em 0 .3em}\nh3{font-size:1em;margin:.6em 0 .2em}\n"
           "p{margin:.3em 0}\n"
           "code,pre{font-family:monospace}\n"
           ".valuebox{max-width:100%;overflow-x:auto;white-space:pre;margin:0}\n"
           ".valuebox code{white-space:pre}\n"
           "pre.valuebox{background:#f6f6f6;padding:.3em;font-size:.85em}\n"
           "l-n{white-space:nowrap}\n"
           "table.summary{border-collapse:collapse;font-size:.9em;max-width:100%}\n"
           "table.summary td,table.summary th{border:1px solid #ccc;padding:1px 5px;text-align:left;vertical-align:top}\n"
           "table.summary th{background:#eee;font-weight:normal}\n"
           "td.count.violates{color:#a00;font-weight:bold}\n"
           "@media (max-width:40em){table.summary,table.summary tbody,table.summary tr,table.summary td{display:block}"
           "table.summary thead{display:none}table.summary tr{border-top:1px solid #ccc;padding:.2em 0}"
           "table.summary td{border:0}table.summary td.count{display:inline-block;margin-right:1em}"
           "table.summary td.count::before{content:attr(data-label) ': ';color:#555}}\n"
           "dl.columns{font-size:.85em;margin:.3em 0}\ndl.columns dt{font-weight:bold;display:inline}\n"
           "dl.columns dt::after{content:': '}\ndl.columns dd{display:inline;margin:0}\n"
           "dl.columns dd::after{content:'';display:block}\n"
           ".finding{border-left:3px solid #a00;padding:.1em .5em;margin:.4em 0}\n"
           ".finding p.lbl{font-size:.8em;color:#555;margin:.1em 0 0}\n"
           ".clause{font-size:.85em}\n"
           ".row{border-top:1px solid #ccc;padding:.3em 0}\n"
           ".values{display:flex;flex-wrap:wrap;gap:.3em 1.5em}\n"
           ".value{min-width:0;max-width:100%;padding:.1em .3em}\n"
           ".value .names{font-size:.8em;color:#333}\n.value .names summary{margin:0}\n"
           ".value.violates{background:#fdd}\n.value.undefined{background:#fff6d5}\n"
           ".mark{font-size:.9em;font-weight:bold}\n.mark.unstable{color:#606}\n.mark.borrowed{font-weight:normal;font-style:italic}\n.violates .mark{color:#a00}\n.undefined .mark{color:#860}\n"
        << (extended ? ".value.departs{background:#f3e0f7}\n.value.absent{background:#eee}\n" : "")
        <<            "p.warning{color:#a00}\n"
           ".grids{display:flex;flex-wrap:wrap;gap:1em}\nfigure{margin:0;max-width:100%}\n"
           "figcaption{font-size:.8em;max-width:300px}\n"
           "table.grid{border-collapse:collapse;font:10px monospace}\n"
           "table.grid td{width:18px;height:18px;padding:0;text-align:center;border:1px solid #ddd}\n"
           "table.grid td.differs{outline:2px solid #c00;outline-offset:-2px;font-weight:bold}\n"
           "table.grid a{color:inherit}\n"
           "table.grid td.conflict{background-image:repeating-linear-gradient(45deg,transparent 0 3px,#c00 3px 4px)}\n"
           ".t1{background:#8fb9e3}\n.t0{background:#ffffff}\n.none{background:#555555;color:#fff}\n"
           ".damaged{background:#000000;color:#fff}\n"
           ".hidden-char{border:1px dotted #a00;color:#a00;font-size:smaller}\n"
           ".swatch{display:inline-block;padding:2px 6px;border:1px solid #999;font-family:monospace}\n"
           ".swatch.differs{outline:2px solid #c00}\n"
           "summary h2{display:inline;margin-right:.5em}\nsummary{cursor:pointer;margin:.4em 0}\n"
           ".facts{display:flex;flex-wrap:wrap;gap:1em}\ndl.build{margin:0;border:1px solid #ccc;padding:.4em;max-width:100%;"
           "min-width:0;overflow-wrap:break-word}\n"
           "dl.build dt{font-weight:bold}\ndl.build dt.name{font-size:1.1em}\ndl.build dd{margin:0 0 .3em 1em;"
           "font-family:monospace;font-size:.85em}\n"
           ".same{font-size:.9em;color:#555}\n"
           "</style>\n</head>\n<body>\n<header><h1>"
        << escaped(title) << "</h1></header>\n<main>\n";
}

void write_body(Writer& out, const Comparison& c, const RenderOptions& options)
{
    write_coverage(out, c, options);
    write_summary(out, c);
    const ColumnNames names(c, options);
    write_findings(out, c, names);
    write_sizes(out, c, options);
    write_rows(out, c, options, names);
    std::array<const Row*, 256> rows;
    rows.fill(nullptr);
    bool any = false;
    for (const Row& row : c.rows) {
        const int code = code_of(row);
        if (code < 0)
            continue;
        rows[static_cast<std::size_t>(code)] = &row;
        for (std::size_t k = 0; k < c.size() && !any; ++k)
            any = c.value(row, k).has_value();
    }
    if (any) {
        write_summarised_rows(out, c, options, names, rows);
        write_grids(out, c, options, names, rows);
    }
    write_facts(out, c, options);
    write_notes(out, c);
}

}  // namespace

void render_html(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    render_html_pages(out, {{&c, &options}});
}

void render_html_pages(std::ostream& stream, const std::vector<std::pair<const Comparison*, const RenderOptions*>>& pages)
{
    Writer out(stream);
    std::string title;
    bool extended = false;
    for (const auto& [c, options] : pages) {
        title += (title.empty() ? "" : "; ") + page_title(*c);
        extended = extended || c->probe == Probe::Extended;
    }
    write_head(out, title, extended);
    for (const auto& [c, options] : pages) {
        // Each probe on its own, under its own heading, where the page holds more than one.
        if (pages.size() > 1)
            out << "<section class=\"probe\" id=\"" << (c->probe == Probe::Extended ? "extended" : "first")
                << "-probe\">\n<h2 class=\"probe\">" << escaped(page_title(*c)) << "</h2>\n";
        write_body(out, *c, *options);
        if (pages.size() > 1)
            out << "</section>\n";
    }
    out << "</main>\n</body>\n</html>\n";
}

}  // namespace libc_compare
