// HTML output: a self-contained page with the differing rows and, for the
// classification sweep, one 16x16 grid per predicate and library.
#include "render.h"
#include "text_encoding.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace libc_compare {

namespace {

// `marks`: invisible characters become marked spans; inside <title>, where
// no markup is read, they are escaped as in the text output instead.
std::string html_escape(const std::string& raw, bool marks = true)
{
    std::string out;
    for (char ch : escape_visible(raw, marks ? InvisibleChars::Keep : InvisibleChars::Escape)) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return marks ? html_visible_marks(out) : out;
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

std::string row_id(const Row& row)
{
    return row.line ? "row-" + std::to_string(row.line->run_order) : std::string();
}

// The extended probe's findings per library: a table of their own under the summary.
void write_extended_summary(std::ostream& out, const Comparison& c)
{
    out << "<div class=\"scroll\"><table class=\"rows\" id=\"extended-findings\">\n<thead><tr><th>library</th>"
           "<th>held to Annex F</th><th>departs from recommended practice</th><th>crashed</th><th>hung</th>"
           "<th>absent</th><th>not judged here</th><th>rest lost</th><th>end</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        out << "<tr><td>" << html_escape(c.library(k)) << "</td><td>" << (c.annex_f[k] ? "yes" : "no")
            << "</td><td class=\"count\">" << s.departures << "</td><td class=\"count\">" << s.crashed
            << "</td><td class=\"count\">" << s.hung << "</td><td class=\"count\">" << s.absent
            << "</td><td class=\"count\">" << s.not_judged << "</td><td class=\"count\">" << s.rest_lost
            << "</td><td>" << (s.end_missing ? "missing" : "written") << "</td></tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
}

void write_summary(std::ostream& out, const Comparison& c)
{
    const std::size_t ref = c.options.reference;
    out << "<section id=\"summary\">\n<h2>Per library</h2>\n<div class=\"scroll\"><table class=\"rows\">\n"
           "<thead><tr><th>library</th><th>rows differing from " << html_escape(c.library(ref))
        << "</th><th>violations</th><th>undefined answered differently</th><th>unspecified variations</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        std::size_t differing = 0;
        for (const Row& row : c.rows) {
            const std::string* mine = c.value(row, k);
            const std::string* theirs = c.value(row, ref);
            if ((mine == nullptr) != (theirs == nullptr))
                ++differing;
            else if (mine && *mine != *theirs &&
                     !(c.options.mode == Mode::Truth && row.group == Group::Classification && row.line &&
                       truth_of(*mine) == truth_of(*theirs)))
                ++differing;
        }
        out << "<tr><td>" << html_escape(c.library(k)) << "</td><td class=\"count\">" << differing
            << "</td><td class=\"count" << (c.summary[k].violations ? " violates" : "") << "\">"
            << c.summary[k].violations << "</td><td class=\"count\">" << c.summary[k].undefined_differing
            << "</td><td class=\"count\">" << c.summary[k].unspecified_variations << "</td></tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
    if (c.probe == Probe::Extended)
        write_extended_summary(out, c);
    for (const std::string& note : c.notes)
        out << "<p class=\"note\">" << html_escape(note) << "</p>\n";
    for (const std::string& warning : c.warnings)
        out << "<p class=\"warning\">" << html_escape(warning) << "</p>\n";
    out << "</section>\n";
}

void write_facts(std::ostream& out, const Comparison& c, const RenderOptions& options)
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
        out << "<dl class=\"build\" data-library=\"" << k << "\"><dt class=\"name\">" << html_escape(c.library(k))
            << "</dt>\n";
        for (const auto& [label, value] : options.facts[k]->fields)
            out << "<dt>" << html_escape(label) << "</dt><dd>" << html_escape(value) << "</dd>\n";
        out << "</dl>\n";
    }
    out << "</div>\n</details>\n</section>\n";
}

void write_table(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    out << "<div class=\"scroll\"><table class=\"rows\">\n<thead><tr><th>row</th><th>group</th><th>label</th>";
    for (std::size_t k = 0; k < c.size(); ++k)
        out << "<th>" << html_escape(c.library(k)) << "</th>";
    out << "<th>standard</th></tr></thead>\n<tbody>\n";
    for (const Row& row : c.rows) {
        if (!row_matters(c, row, options))
            continue;
        std::string id = row_id(row);
        out << "<tr" << (id.empty() ? "" : " id=\"" + id + "\"") << (row.differs ? " class=\"differs\"" : "")
            << "><td>" << (row.line ? std::to_string(row.line->run_order) : "") << "</td><td>" << group_name(row.group)
            << "</td><td><code>" << html_escape(row.label) << "</code></td>";
        for (std::size_t k = 0; k < c.size(); ++k) {
            std::optional<std::string> result = cell_result(c, row, k);
            Judgement j = row.judgement(k);
            out << "<td class=\"" << judgement_class(j) << (result ? "" : " missing") << "\" data-judgement=\""
                << judgement_class(j) << "\">" << (result ? "<code>[" + html_escape(*result) + "]</code>" : "(none)");
            if (j == Judgement::Violates) {
                const std::string* expected = c.expected(row, k);
                out << " <span class=\"mark\" title=\"expected: "
                    << html_escape(expected ? *expected : row.verdict(c.options.reading)->expected) << "\">violates</span>";
            } else if (j == Judgement::Undefined) {
                out << " <span class=\"mark\">undefined</span>";
            } else if (j == Judgement::Departs || j == Judgement::NotJudged) {
                const std::string* expected = c.expected(row, k);
                out << " <span class=\"mark\" title=\"recommended: " << html_escape(expected ? *expected : "")
                    << "\">" << (j == Judgement::Departs ? "departs from recommended practice" : "not judged here")
                    << "</span>";
            }
            out << "</td>";
        }
        const Verdict* v = row.verdict(c.options.reading);
        out << "<td class=\"clause\">";
        if (v)
            out << "<b>" << standard_name(v->standard) << "</b> " << html_escape(v->clause) << "<br><code>"
                << html_escape(row.line->call) << "</code>";
        out << "</td></tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
}

// Library k's truth in a classification row ('0', '1' or '?' per predicate), or empty where it wrote no line.
std::string truth_in(const Comparison& c, const Row* row, std::size_t k)
{
    const std::string* line = row ? c.value(*row, k) : nullptr;
    return line ? truth_of(*line) : std::string();
}

// The sweep by truth: per library and code, '0', '1', '?' (unreadable) or absent (no line).
// Truths are read per grid as it is written, so memory does not grow with the number of libraries.
void write_grids(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    const std::size_t n = c.size();
    std::array<const Row*, 256> rows;
    rows.fill(nullptr);
    bool any = false;
    for (const Row& row : c.rows) {
        int code = code_of(row);
        if (code < 0)
            continue;
        rows[static_cast<std::size_t>(code)] = &row;
        for (std::size_t k = 0; k < n && !any; ++k)
            any = c.value(row, k) != nullptr;
    }
    if (!any)
        return;
    // Codes a library wrote twice: (library, code) -> the second line's truth.
    std::map<std::pair<std::size_t, std::size_t>, std::pair<std::string, std::uint32_t>> repeated;
    for (const Repeat& r : c.repeats)
        if (const int code = line_table()[static_cast<std::size_t>(r.run_order - 1)].code; code >= 0)
            repeated[{r.library, static_cast<std::size_t>(code)}] = {
                truth_of(c.transcripts[r.library].lines[r.extra_line]), r.extra_line};
    auto values = true_values(c);
    const std::size_t ref = c.options.reference;
    std::array<std::string, 256> reference_truth, truth;
    for (std::size_t code = 0; code < 256; ++code)
        reference_truth[code] = truth_in(c, rows[code], ref);
    out << "<section id=\"classification\">\n<h2>Classification sweep</h2>\n"
           "<p class=\"legend\"><span class=\"swatch t1\" data-value=\"true\">true</span> "
           "<span class=\"swatch t0\" data-value=\"false\">false</span> "
           "<span class=\"swatch none\" data-value=\"none\">no line</span> "
           "<span class=\"swatch damaged\" data-value=\"damaged\">unreadable</span> "
           "<span class=\"swatch t1 differs\">differs from "
        << html_escape(c.library(ref)) << "</span></p>\n";
    for (std::size_t p = 0; p < kPredicates.size(); ++p) {
        out << "<h3>" << kPredicates[p] << "</h3>\n<div class=\"grids\">\n";
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t code = 0; code < 256; ++code)
                truth[code] = truth_in(c, rows[code], k);
            std::string trues;
            for (long long v : values[k][p])
                trues += (trues.empty() ? "" : ", ") + std::to_string(v);
            out << "<figure><figcaption>" << html_escape(c.library(k)) << " <small>true is "
                << (trues.empty() ? "-" : trues) << "</small></figcaption>\n<table class=\"grid\" data-library=\"" << k
                << "\" data-predicate=\"" << kPredicates[p] << "\">\n";
            for (int hi = 0; hi < 16; ++hi) {
                out << "<tr>";
                for (int lo = 0; lo < 16; ++lo) {
                    const auto code = static_cast<std::size_t>(hi * 16 + lo);
                    const std::string& t = truth[code];
                    const char bit = t.empty() ? 'n' : t[p];
                    const char* cls = bit == 'n' ? "none" : bit == '1' ? "t1" : bit == '0' ? "t0" : "damaged";
                    const std::string& mine_ref = reference_truth[code];
                    const bool differs = k != ref && (t.empty() != mine_ref.empty() || (!t.empty() && t[p] != mine_ref[p]));
                    const Row* row = rows[code];
                    const bool listed = row && row_matters(c, *row, options);
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02x", static_cast<int>(code));
                    std::string value = bit == 'n' ? "none" : bit == '1' ? "true" : bit == '0' ? "false" : "damaged";
                    std::string title = "0x" + std::string(hex) + ": " + value;
                    auto repeat = repeated.find({k, code});
                    if (repeat != repeated.end()) {
                        const char other = repeat->second.first[p];
                        title += "; written again at line " + std::to_string(repeat->second.second + 1) + ": " +
                                 (other == '1' ? "true" : other == '0' ? "false" : "damaged");
                    }
                    out << "<td class=\"" << cls << (differs ? " differs" : "")
                        << (repeat != repeated.end() ? " conflict" : "") << "\" data-code=\"" << hex
                        << "\" data-value=\"" << value << "\" title=\"" << title << "\">";
                    if (differs && listed)
                        out << "<a href=\"#" << row_id(*row) << "\">" << hex << "</a>";
                    else
                        out << hex;
                    out << "</td>";
                }
                out << "</tr>\n";
            }
            out << "</table></figure>\n";
        }
        out << "</div>\n";
    }
    std::vector<std::string> locale = locale_classes(c);
    out << "<p>Codes 0x80 to 0xff, which the C locale leaves to each library:</p>\n<ul class=\"locale\">\n";
    for (std::size_t k = 0; k < n; ++k)
        out << "<li>" << html_escape(c.library(k)) << ": " << html_escape(locale[k]) << "</li>\n";
    out << "</ul>\n</section>\n";
}

}  // namespace

void render_html(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    std::string names, title;
    for (std::size_t k = 0; k < c.size(); ++k) {
        names += (k ? ", " : "") + html_escape(c.library(k));
        title += (k ? ", " : "") + html_escape(c.library(k), false);
    }
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>libc-compare: "
        << title
        << "</title>\n<style>\n"
           "body{font-family:sans-serif;margin:0;overflow-wrap:anywhere}\n"
           "header{position:sticky;top:0;background:#fff;border-bottom:1px solid #ccc;padding:.4em 1em;z-index:2}\n"
           "header h1{font-size:1.1em;margin:0}\nheader p{margin:.2em 0;font-size:.9em}\n"
           "main{padding:0 1em}\n"
           "code{white-space:pre-wrap;font-family:monospace}\n"
           ".scroll{max-width:100%;overflow-x:auto}\n"
           "table.rows{border-collapse:collapse}\n"
           "table.rows td,table.rows th{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}\n"
           "table.rows thead th{position:sticky;top:0;background:#eee}\n"
           "td.missing{font-style:italic}\ntd.violates{background:#fdd}\ntd.undefined{background:#fff6d5}\n"
        << (c.probe == Probe::Extended ? "td.departs{background:#f3e0f7}\ntd.absent{background:#eee}\n" : "")
        << "td.count.violates{color:#a00;font-weight:bold}\n"
           ".mark{font-size:.8em;font-weight:bold}\ntd.violates .mark{color:#a00}\ntd.undefined .mark{color:#860}\n"
           "td.clause{font-size:.85em;max-width:30em}\n"
           "p.warning{color:#a00}\n"
           ".grids{display:flex;flex-wrap:wrap;gap:1em}\nfigure{margin:0}\n"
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
           "summary h2{display:inline;margin-right:.5em}\nsummary{cursor:pointer;margin:.8em 0}\n"
           ".facts{display:flex;flex-wrap:wrap;gap:1em}\ndl.build{margin:0;border:1px solid #ccc;padding:.4em;max-width:100%}\n"
           "dl.build dt{font-weight:bold}\ndl.build dt.name{font-size:1.1em}\ndl.build dd{margin:0 0 .3em 1em;"
           "font-family:monospace;font-size:.85em}\n"
           "</style>\n</head>\n<body>\n<header><h1>libc-compare: "
        << names << "</h1>\n<p>" << c.differing_rows() << " of " << c.rows.size() << " rows differ ("
        << (c.options.mode == Mode::Truth && c.probe == Probe::First ? "predicates by truth" : "values as written")
        << ", "
        << (c.options.reading == Reading::Posix ? "POSIX reading" : "strict ISO C reading") << "); "
        << c.violations() << (c.violations() == 1 ? " violation" : " violations") << "</p></header>\n<main>\n";
    write_summary(out, c);
    write_facts(out, c, options);
    // The grids come before the table: they show the whole sweep at a glance.
    write_grids(out, c, options);
    out << "<section id=\"differences\">\n<h2>" << (options.all ? "All rows" : "Rows that matter") << "</h2>\n";
    write_table(out, c, options);
    out << "</section>\n</main>\n</body>\n</html>\n";
}

}  // namespace libc_compare
