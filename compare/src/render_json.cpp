// JSON output: every row with each library's line restored byte for byte, its verdict and judgements.
// The document is written as it is made, row by row, so that memory stays one row's worth however
// many inputs there are. The layout is nlohmann's dump(2) (keys in sorted order, two spaces a level),
// which readers of schema 2 have always been given; the shared writer escapes an ASCII string as
// nlohmann does, and nlohmann escapes the rest.
#include "probe.h"
#include "coverage.h"
#include "output_writer.h"
#include "render.h"
#include "text_encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace libc_compare {

namespace {

using nlohmann::json;

void indent(Writer& out, int depth)
{
    out.put_spaces(2 * static_cast<std::size_t>(depth));
}

// A string as JSON, escaped as nlohmann's dump() escapes it. Text with bytes beyond ASCII goes to
// nlohmann, which also checks that it is UTF-8.
void write_string(Writer& out, std::string_view text)
{
    if (!out.put_json_string_if_ascii(text))
        out << json(std::string(text)).dump();
}

// A line that need not be UTF-8, as to_json_text carries it (ASCII, most lines, as it is).
void write_line(Writer& out, std::string_view line)
{
    if (out.put_json_string_if_ascii(line))
        return;
    bool ignored;
    const std::string text = to_json_text(line, ignored);
    out << json(text).dump();
}

// A text of the line table: its JSON form where the generated table gives it, else escaped here.
void write_table_text(Writer& out, std::string_view text, std::string_view json_form)
{
    if (json_form.empty())
        write_string(out, text);
    else
        out << json_form;
}

// A small value (a scalar, the summary) dumped whole, its lines indented to where it stands.
void write_nested(Writer& out, const json& value, int depth)
{
    const std::string text = value.dump(2);
    std::size_t start = 0;
    for (std::size_t newline; (newline = text.find('\n', start)) != std::string::npos; start = newline + 1) {
        out.put(text.data() + start, newline + 1 - start);
        indent(out, depth);
    }
    out.put(text.data() + start, text.size() - start);
}

// An array of n elements at `depth`; element(k) writes the k-th.
template <typename Element>
void write_array(Writer& out, int depth, std::size_t n, Element element)
{
    if (n == 0) {
        out << "[]";
        return;
    }
    out << '[';
    for (std::size_t k = 0; k < n; ++k) {
        out << (k ? ",\n" : "\n");
        indent(out, depth + 1);
        element(k);
    }
    out << '\n';
    indent(out, depth);
    out << ']';
}

// The members of an object at `depth`, written in the order they are given (callers give them sorted).
class Members {
public:
    Members(Writer& out, int depth) : out_(out), depth_(depth), separator_(",\n")
    {
        separator_.append(2 * static_cast<std::size_t>(depth + 1), ' ');
        out_ << '{';
    }
    Writer& key(std::string_view name)
    {
        // The first key has no comma before it.
        out_ << std::string_view(separator_).substr(first_ ? 1 : 0) << '"' << name << "\": ";
        first_ = false;
        return out_;
    }
    void close()
    {
        if (!first_) {
            out_ << '\n';
            indent(out_, depth_);
        }
        out_ << '}';
    }

private:
    Writer& out_;
    int depth_;
    std::string separator_;  // ",\n" and the key's indent
    bool first_ = true;
};

const char* boolean(bool b)
{
    return b ? "true" : "false";
}

// One element of "rows", an object at depth 2.
void write_row(Writer& out, const Comparison& c, const Row& row)
{
    constexpr int depth = 2;
    const std::size_t n = c.size();
    const Verdict* v = row.verdict(c.options.reading);
    const bool per_library = v && (depends_on_earlier_cell(*v) || depends_on_int_width(*v));
    // "latin1" is only present when some value was mapped byte by byte.
    bool any_latin1 = false;
    for (std::size_t k = 0; k < n && !any_latin1; ++k)
        if (const std::optional<std::string_view> value = c.value(row, k))
            any_latin1 = !is_ascii(*value) && !is_valid_utf8(*value);

    Members entry(out, depth);
    // Only on rows whose routines came from another library somewhere: that file per library, or null.
    if (!row.borrowed().empty())
        write_array(entry.key("borrowed_from"), depth + 1, n, [&](std::size_t k) {
            if (const std::string* from = row.borrowed_from(k))
                write_line(out, *from);
            else
                out << "null";
        });
    if (row.line)
        write_table_text(entry.key("call"), row.line->call, row.line->call_json);
    else
        entry.key("call") << "null";
    if (v)
        write_table_text(entry.key("clause"), v->clause, v->clause_json);
    else
        entry.key("clause") << "null";
    entry.key("differs") << boolean(row.differs);
    // Where the expected line depends on what an earlier probe stored, it is per library.
    if (per_library) {
        write_string(entry.key("expected"), *c.expected(row, c.options.reference));
        write_array(entry.key("expected_per_library"), depth + 1, n,
                    [&](std::size_t k) { write_string(out, *c.expected(row, k)); });
    } else if (v && v->pattern) {
        // The extended probe's expectation is a pattern; where its alternatives are for some targets only,
        // the ones for each library's target are given too.
        if (v->expected.empty())
            entry.key("expected") << "null";
        else
            write_table_text(entry.key("expected"), v->expected, v->expected_json);
        if (!row.expected().empty())
            write_array(entry.key("expected_per_library"), depth + 1, row.expected().size(),
                        [&](std::size_t k) { write_string(out, row.expected()[k]); });
    } else {
        if (v && v->standard == Standard::Fixed)
            write_table_text(entry.key("expected"), v->expected, v->expected_json);
        else
            entry.key("expected") << "null";
    }
    if (!row.findings().empty())
        write_array(entry.key("findings"), depth + 1, n, [&](std::size_t k) {
            const CallFinding f = row.finding(k);
            out << (f == CallFinding::Crashed ? "\"crashed\""
                    : f == CallFinding::Hung  ? "\"hung\""
                    : f == CallFinding::Absent ? "\"absent\""
                                               : "null");
        });
    write_string(entry.key("group"), group_name(row.group));
    write_array(entry.key("judgements"), depth + 1, n, [&](std::size_t k) {
        const char* j = judgement_name(row.judgement(k));
        if (j)
            out << '"' << j << '"';
        else
            out << "null";
    });
    // A table row's label is its LineRow's.
    if (row.line)
        write_table_text(entry.key("label"), row.label, row.line->label_json);
    else
        write_line(entry.key("label"), row.label);
    if (any_latin1)
        write_array(entry.key("latin1"), depth + 1, n, [&](std::size_t k) {
            const std::optional<std::string_view> value = c.value(row, k);
            out << boolean(value && !is_ascii(*value) && !is_valid_utf8(*value));
        });
    if (row.line)
        entry.key("run_order") << row.line->run_order;
    else
        entry.key("run_order") << "null";
    if (v)
        write_string(entry.key("standard"), standard_name(v->standard));
    else
        entry.key("standard") << "null";
    // Only on rows where a line differed between two runs of its build: both runs' text, or null.
    bool any_unstable = false;
    for (std::size_t k = 0; k < n && !any_unstable; ++k)
        any_unstable = c.unstable(row, k) != nullptr;
    if (any_unstable)
        write_array(entry.key("unstable"), depth + 1, n, [&](std::size_t k) {
            const UnstableLine* u = c.unstable(row, k);
            if (!u) {
                out << "null";
                return;
            }
            out << "{\"line\": " << u->line + 1 << ", \"runs\": [";
            write_line(out, u->runs[0]);
            out << ", ";
            write_line(out, u->runs[1]);
            out << "]}";
        });
    write_array(entry.key("values"), depth + 1, n, [&](std::size_t k) {
        const std::optional<std::string_view> value = c.value(row, k);
        if (value)
            write_line(out, *value);
        else
            out << "null";
    });
    entry.close();
}

// The porting view (--from/--to): the rows whose result changes, as indices into "rows", and what
// the text summarises of them: the value each predicate returns for true, and the locale's classes.
json porting_document(const Comparison& c, const RenderOptions& options)
{
    bool ignored;
    const auto [from, to] = *options.porting;
    json changed = json::array(), summarised = json::array();
    for (std::size_t r = 0; r < c.rows.size(); ++r)
        if (porting_change(c, c.rows[r], from, to)) {
            changed.push_back(r);
            if (summarised_by_locale(c, c.rows[r]))
                summarised.push_back(r);
        }
    json doc = {{"from", to_json_text(c.library(from), ignored)},
                {"to", to_json_text(c.library(to), ignored)},
                {"changed_rows", changed},
                {"summarised_rows", summarised}};
    if (c.probe == Probe::First) {
        const auto values = true_values(c);
        const std::vector<std::string> locale = locale_classes(c);
        json trues = json::object();
        bool changes = false;
        for (std::size_t p = 0; p < kPredicates.size(); ++p) {
            trues[kPredicates[p]] = {{"from", values[from][p]}, {"to", values[to][p]}};
            changes = changes || values[from][p] != values[to][p];
        }
        doc["true_values"] = trues;
        doc["true_value_changes"] = changes;
        doc["locale_classes"] = {{"from", locale[from]}, {"to", locale[to]}};
    }
    return doc;
}

}  // namespace

void render_json(std::ostream& stream, const Comparison& c, const RenderOptions& options)
{
    Writer out(stream);
    const std::size_t n = c.size();
    bool any_library_latin1 = false;
    for (std::size_t k = 0; k < n; ++k)
        any_library_latin1 = any_library_latin1 || !is_valid_utf8(c.library(k));

    Members doc(out, 0);
    // The extended probe's columns held to Annex F, by name.
    if (c.probe == Probe::Extended) {
        std::vector<std::size_t> held;
        for (std::size_t k = 0; k < n; ++k)
            if (c.annex_f[k])
                held.push_back(k);
        write_array(doc.key("annex_f"), 1, held.size(), [&](std::size_t h) { write_line(out, c.library(held[h])); });
    }
    // What the transcripts cover: the calls of the line table by group, and the routines each probes.
    const Coverage coverage = coverage_of(c.probe);
    json covered = {{"calls", coverage.calls}, {"groups", json::array()}, {"text", coverage_sentence(coverage)}};
    for (const GroupCoverage& group : coverage.groups)
        covered["groups"].push_back({{"group", group_name(group.group)}, {"calls", group.calls}, {"routines", group.routines}});
    write_nested(doc.key("coverage"), covered, 1);
    doc.key("differing_rows") << c.differing_rows();
    write_array(doc.key("ends_with_newline"), 1, n,
                [&](std::size_t k) { out << boolean(c.transcripts[k].ends_with_newline); });
    // --group: the rows, counts and summary are of this group alone.
    if (c.options.group)
        write_string(doc.key("group"), group_name(*c.options.group));
    else
        doc.key("group") << "null";
    // Libraries whose transcripts are the same: each group's names, the first the column's name in the other
    // formats; and the members that differ from their group's first in line ends alone.
    const ColumnGroups groups = options.columns.group_of.size() == n ? options.columns : group_identical(c);
    std::vector<std::size_t> line_ends_only;
    for (const ColumnGroup& group : groups.groups)
        line_ends_only.insert(line_ends_only.end(), group.line_ends_only.begin(), group.line_ends_only.end());
    std::sort(line_ends_only.begin(), line_ends_only.end());
    write_array(doc.key("grouped_but_for_line_ends"), 1, line_ends_only.size(),
                [&](std::size_t m) { write_line(out, c.library(line_ends_only[m])); });
    write_array(doc.key("groups"), 1, groups.groups.size(), [&](std::size_t g) {
        const std::vector<std::size_t>& members = groups.groups[g].members;
        write_array(out, 2, members.size(), [&](std::size_t m) { write_line(out, c.library(members[m])); });
    });
    write_array(doc.key("libraries"), 1, n, [&](std::size_t k) { write_line(out, c.library(k)); });
    // Like "latin1" on a row: only present when some name was mapped byte by byte.
    if (any_library_latin1)
        write_array(doc.key("libraries_latin1"), 1, n,
                    [&](std::size_t k) { out << boolean(!is_valid_utf8(c.library(k))); });
    write_array(doc.key("line_ends"), 1, n,
                [&](std::size_t k) { out << (c.transcripts[k].crlf ? "\"crlf\"" : "\"lf\""); });
    doc.key("mode") << (c.options.mode == Mode::Truth ? "\"truth\"" : "\"raw\"");
    // Notes and warnings quote names and lines, which need not be UTF-8.
    write_array(doc.key("notes"), 1, c.notes.size(), [&](std::size_t k) { write_line(out, c.notes[k]); });
    if (options.porting)
        write_nested(doc.key("porting"), porting_document(c, options), 1);
    if (c.probe == Probe::Extended) {
        write_string(doc.key("probe"), "libc-probe-extended");
        doc.key("probe_version") << extended_table_version();
    }
    doc.key("reading") << (c.options.reading == Reading::Posix ? "\"posix\"" : "\"strict-c\"");
    write_line(doc.key("reference"), c.library(c.options.reference));
    write_array(doc.key("rows"), 1, c.rows.size(), [&](std::size_t r) { write_row(out, c, c.rows[r]); });
    doc.key("schema_version") << 2;
    // Keyed by name, in nlohmann's (sorted) order; one entry per library, so small beside a row.
    bool ignored;
    json summary = json::object();
    for (std::size_t k = 0; k < n; ++k)
        summary[to_json_text(c.library(k), ignored)] = {{"violations", c.summary[k].violations},
                                                         {"undefined_differing", c.summary[k].undefined_differing},
                                                         {"unspecified_variations", c.summary[k].unspecified_variations}};
    if (c.probe == Probe::Extended)
        for (std::size_t k = 0; k < c.size(); ++k) {
            // The extended probe's own findings; the first probe's documents keep their shape.
            const LibrarySummary& s = c.summary[k];
            json& entry = summary[to_json_text(c.library(k), ignored)];
            entry["departures"] = s.departures;
            entry["not_judged"] = s.not_judged;
            entry["crashed"] = s.crashed;
            entry["hung"] = s.hung;
            entry["absent"] = s.absent;
            entry["rest_lost"] = s.rest_lost;
            entry["end_missing"] = s.end_missing;
        }
    // Lines unstable between two runs and rows of another library's routines: only where there are any.
    for (std::size_t k = 0; k < c.size(); ++k) {
        json& entry = summary[to_json_text(c.library(k), ignored)];
        if (c.summary[k].unstable)
            entry["unstable"] = c.summary[k].unstable;
        if (c.summary[k].borrowed)
            entry["borrowed_rows"] = c.summary[k].borrowed;
    }
    // Rows after the end of a transcript cut short: only where there are any.
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c.summary[k].missing)
            summary[to_json_text(c.library(k), ignored)]["missing"] = c.summary[k].missing;
    write_nested(doc.key("summary"), summary, 1);
    write_array(doc.key("warnings"), 1, c.warnings.size(), [&](std::size_t k) { write_line(out, c.warnings[k]); });
    doc.close();
    out << '\n';
}

}  // namespace libc_compare
