// Writes the violations found as a baseline, reads one back and sorts this run's violations into new and known.
#include "baseline.h"

#include "probe.h"
#include "text_encoding.h"
#include "text_wrap.h"
#include "transcript.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

namespace libc_compare {

namespace {

// These strings go into the baseline's "reading" field and are compared as text by read_baseline,
// so changing either one makes baselines already written under that reading refused.
const char* reading_name(Reading r)
{
    return r == Reading::Posix ? "posix" : "strict-c";
}

// Both sides of a key pass through here: baseline_document stores the library name in this form
// and check_against_baseline converts this run's names the same way before looking them up. The
// flag to_json_text sets is dropped.
std::string json_text(std::string_view raw)
{
    bool ignored = false;
    return to_json_text(raw, ignored);
}

using Key = std::pair<std::string, std::string>;  // library, call

}  // namespace

nlohmann::json baseline_document(const Comparison& c)
{
    nlohmann::json violations = nlohmann::json::array();
    for (std::size_t k = 0; k < c.size(); ++k)
        for (const Row& row : c.rows) {
            // A violation is taken to have a table line: row.line is read below without a null
            // check.
            if (row.judgement(k) != Judgement::Violates)
                continue;
            // A library that wrote no line here gives null, which read_baseline turns back into
            // nullopt.
            const std::optional<std::string_view> written = c.value(row, k);
            violations.push_back({{"library", json_text(c.library(k))},
                                  {"label", json_text(row.label())},
                                  {"call", row.line->call},
                                  {"written", written ? nlohmann::json(json_text(*written)) : nlohmann::json(nullptr)}});
        }
    return {{"baseline_version", kBaselineVersion},
            {"probe", std::string(program_name(c.probe))},
            {"reading", reading_name(c.options.reading)},
            {"violations", std::move(violations)}};
}

Baseline read_baseline(const std::string& path, Reading reading, Probe probe)
{
    Baseline b;
    b.shown = escape_visible(path);
    const std::string prefix = "--baseline " + b.shown + ": ";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(prefix + "cannot open: " + std::strerror(errno));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw InputError(prefix + "read error");
    // The false argument turns exceptions off: bad input gives a discarded value, so the failure
    // can be reported as an InputError that names the file.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded())
        throw InputError(prefix + "not JSON");
    // Being an object is checked first, since the lookups by key below need one, and the version
    // is checked before any other field is interpreted.
    if (!doc.is_object() || !doc.contains("baseline_version"))
        throw InputError(prefix + "not a baseline (no baseline_version)");
    if (doc["baseline_version"] != kBaselineVersion)
        throw InputError(prefix + "baseline_version " + doc["baseline_version"].dump() + ", this libc-compare reads " +
                         std::to_string(kBaselineVersion));
    const std::string program(program_name(probe));
    // A missing "probe" is read as null, which equals no program name, so it is refused here too
    // and the message shows null.
    if (doc.value("probe", nlohmann::json()) != program)
        throw InputError(prefix + "a baseline of probe " + doc.value("probe", nlohmann::json()).dump() + ", not " +
                         program);
    const nlohmann::json written_under = doc.value("reading", nlohmann::json());
    // The hint follows this run's reading: a run under posix is told to add --strict-c, a strict
    // run to drop it.
    if (written_under != reading_name(reading))
        throw InputError(prefix + "written under reading " + written_under.dump() + ", this run reads " +
                         reading_name(reading) + (reading == Reading::Posix ? " (add --strict-c)" : " (drop --strict-c)"));
    const nlohmann::json violations = doc.value("violations", nlohmann::json());
    if (!violations.is_array())
        throw InputError(prefix + "\"violations\" is not a list");
    for (std::size_t i = 0; i < violations.size(); ++i) {
        const nlohmann::json& v = violations[i];
        // Fetches one required text field of the violation and throws if it is absent or not a
        // string. Messages count violations from 1, so index 0 is "violation 1".
        auto text = [&](const char* key) {
            if (!v.is_object() || !v.contains(key) || !v[key].is_string())
                throw InputError(prefix + "violation " + std::to_string(i + 1) + " has no text \"" + key + "\"");
            return v[key].get<std::string>();
        };
        // Braced initialisers are evaluated left to right, so an entry that lacks several fields
        // is reported by the first: library, then label, then call.
        BaselineEntry e{text("library"), text("label"), text("call"), std::nullopt};
        // "written" is optional: null, absent or of another type leaves nullopt and is no error.
        if (v.contains("written") && v["written"].is_string())
            e.written = v["written"].get<std::string>();
        b.violations.push_back(std::move(e));
    }
    return b;
}

std::size_t BaselineReport::count(BaselineStatus status) const
{
    return static_cast<std::size_t>(
        std::count_if(findings.begin(), findings.end(), [&](const BaselineFinding& f) { return f.status == status; }));
}

// An empty why_unjudged is the mark of a fixed entry, so every other leftover has to carry a
// reason.
std::size_t BaselineReport::fixed() const
{
    return static_cast<std::size_t>(std::count_if(leftover.begin(), leftover.end(),
                                                  [](const BaselineLeftover& l) { return l.why_unjudged.empty(); }));
}

// Rows are matched by address, so `row` must come from the same comparison the report was made
// from. A row without a violation for k gives false.
bool BaselineReport::known(std::size_t k, const Row& row) const
{
    for (const BaselineFinding& f : findings)
        if (f.library == k && f.row == &row)
            return f.status == BaselineStatus::Known;
    return false;
}

// Makes two passes: over this run's rows for new and known violations, then over the baseline for
// entries this run did not repeat. The report keeps pointers into c.rows, so the comparison must
// outlive it with its rows unmoved.
BaselineReport check_against_baseline(const Comparison& c, const Baseline& baseline)
{
    BaselineReport report;
    report.shown = baseline.shown;
    std::set<Key> accepted;
    for (const BaselineEntry& e : baseline.violations)
        accepted.emplace(e.library, e.call);
    std::map<std::string, std::size_t> column;
    for (std::size_t k = 0; k < c.size(); ++k)
        column.emplace(json_text(c.library(k)), k);
    // The first row with a call is kept, and rows without a table line are skipped.
    std::unordered_map<std::string, const Row*> row_of_call;
    for (const Row& row : c.rows)
        if (row.line)
            row_of_call.emplace(row.line->call, &row);

    std::set<Key> found;
    for (const Row& row : c.rows)
        for (std::size_t k = 0; k < c.size(); ++k)
            if (row.judgement(k) == Judgement::Violates) {
                Key key{json_text(c.library(k)), row.line->call};
                // Library and call alone decide: a library that now writes a different wrong line
                // for an accepted call still counts as known. The lookup has to come before the
                // key is moved into `found`.
                report.findings.push_back({k, &row, accepted.count(key) ? BaselineStatus::Known : BaselineStatus::New});
                found.insert(std::move(key));
            }
    for (const BaselineEntry& e : baseline.violations) {
        if (found.count({e.library, e.call}))
            continue;
        auto k = column.find(e.library);
        auto row = row_of_call.find(e.call);
        std::string why;
        // Tells whether the call is in the probe's table under another group than the one
        // compared. It scans the whole table, so it is called only for entries whose call has no
        // row.
        auto outside_group = [&] {
            const std::vector<LineRow>& table = line_table(c.probe);
            return c.options.group && std::any_of(table.begin(), table.end(), [&](const LineRow& line) {
                       return line.call == e.call && line.group != *c.options.group;
                   });
        };
        // The order matters: the last test dereferences both iterators and is reached only when
        // both were found. An entry that passes every test keeps `why` empty and so counts as
        // fixed.
        if (k == column.end())
            why = "the library is not compared in this run";
        else if (row == row_of_call.end() && outside_group())
            why = std::string("outside the group compared (--group ") + group_name(*c.options.group) + ")";
        else if (row == row_of_call.end())
            why = "no transcript of this run has the call's row";
        else if (c.missing(*row->second, k->second))
            why = "missing (the transcript ends at row " + std::to_string(c.ends_at[k->second]) + ")";
        report.leftover.push_back({e, row == row_of_call.end() ? nullptr : row->second, why});
    }
    return report;
}

void render_baseline_report(std::ostream& out, const Comparison& c, const BaselineReport& report, std::size_t width)
{
    // The report carries no colour: this painter returns its text unchanged.
    const Painter plain = [](const std::string& text, const char*) { return text; };
    auto prose = [](std::string text) { return Piece{std::move(text), false, nullptr}; };
    auto atom = [](std::string text) { return Piece{std::move(text), true, nullptr}; };
    // Cannot wrap below zero, since the fixed entries are a subset of the leftover ones.
    const std::size_t unjudged = report.leftover.size() - report.fixed();
    out << wrap_paragraph({prose("against baseline "), atom(report.shown),
                           prose(": " + std::to_string(report.count(BaselineStatus::New)) + " new, " +
                                 std::to_string(report.count(BaselineStatus::Known)) + " known, " +
                                 std::to_string(report.fixed()) + " fixed" +
                                 (unjudged ? ", " + std::to_string(unjudged) + " not judged" : ""))},
                          width, 0, 2, plain);
    for (const BaselineFinding& f : report.findings) {
        const std::optional<std::string_view> wrote = c.value(*f.row, f.library);
        out << wrap_paragraph({prose(f.status == BaselineStatus::New ? "new:   " : "known: "),
                               atom(escape_visible(c.library(f.library)) + ","),
                               prose(" row " + std::to_string(f.row->line->run_order) + " "),
                               atom("'" + escape_visible(f.row->label()) + "':"), prose(" wrote "),
                               wrote ? atom("[" + escape_visible(*wrote) + "]") : prose("no line")},
                              width, 2, 4, plain);
    }
    for (const BaselineLeftover& l : report.leftover) {
        // The call as this run's table has it, else as the baseline does (shown escaped: it is a file's text).
        std::vector<Piece> line = {prose(l.why_unjudged.empty() ? "fixed: " : "not judged: "),
                                   atom(escape_visible(l.entry.library) + ",")};
        // With a row in this run, its number and label are shown; without one, the label and call
        // stored in the baseline have to identify the entry.
        if (l.row)
            line.insert(line.end(), {prose(" row " + std::to_string(l.row->line->run_order) + " "),
                                     atom("'" + escape_visible(l.row->label()) + "':")});
        else
            line.insert(line.end(), {prose(" "), atom("'" + escape_visible(l.entry.label) + "'"), prose(" "),
                                     atom("(" + escape_visible(l.entry.call) + "):")});
        line.push_back(prose(l.why_unjudged.empty() ? " now as the standard has it" : " " + l.why_unjudged));
        out << wrap_paragraph(line, width, 2, 4, plain);
    }
}

}  // namespace libc_compare
