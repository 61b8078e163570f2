// JSON output: every row with each library's line restored byte for byte, its verdict and judgements.
#include "render.h"
#include "text_encoding.h"

#include <nlohmann/json.hpp>

namespace libc_compare {

void render_json(std::ostream& out, const Comparison& c)
{
    using nlohmann::json;
    json doc;
    bool ignored;
    doc["schema_version"] = 2;
    doc["mode"] = c.options.mode == Mode::Truth ? "truth" : "raw";
    doc["reading"] = c.options.reading == Reading::Posix ? "posix" : "strict-c";
    doc["reference"] = to_json_text(c.library(c.options.reference), ignored);
    doc["libraries"] = json::array();
    json libraries_latin1 = json::array();
    bool any_library_latin1 = false;
    doc["ends_with_newline"] = json::array();
    doc["line_ends"] = json::array();
    for (std::size_t k = 0; k < c.size(); ++k) {
        bool mapped = false;
        doc["libraries"].push_back(to_json_text(c.library(k), mapped));
        libraries_latin1.push_back(mapped);
        any_library_latin1 = any_library_latin1 || mapped;
        doc["ends_with_newline"].push_back(c.transcripts[k].ends_with_newline);
        doc["line_ends"].push_back(c.transcripts[k].crlf ? "crlf" : "lf");
    }
    // Like "latin1" on a row: only present when some name was mapped byte by byte.
    if (any_library_latin1)
        doc["libraries_latin1"] = std::move(libraries_latin1);
    doc["differing_rows"] = c.differing_rows();
    json summary = json::object();
    for (std::size_t k = 0; k < c.size(); ++k)
        summary[to_json_text(c.library(k), ignored)] = {{"violations", c.summary[k].violations},
                                                         {"undefined_differing", c.summary[k].undefined_differing},
                                                         {"unspecified_variations", c.summary[k].unspecified_variations}};
    if (c.probe == Probe::Extended) {
        // The extended probe's own findings; the first probe's documents keep their shape.
        doc["probe"] = "libc-probe-extended";
        doc["probe_version"] = extended_table_version();
        doc["annex_f"] = json::array();
        for (std::size_t k = 0; k < c.size(); ++k) {
            if (c.annex_f[k])
                doc["annex_f"].push_back(to_json_text(c.library(k), ignored));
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
    }
    doc["summary"] = std::move(summary);
    // Notes and warnings quote names and lines, which need not be UTF-8.
    doc["notes"] = json::array();
    for (const std::string& note : c.notes)
        doc["notes"].push_back(to_json_text(note, ignored));
    doc["warnings"] = json::array();
    for (const std::string& warning : c.warnings)
        doc["warnings"].push_back(to_json_text(warning, ignored));
    json rows = json::array();
    for (const Row& row : c.rows) {
        json values = json::array();
        json latin1 = json::array();
        json judgements = json::array();
        bool any_latin1 = false;
        for (std::size_t k = 0; k < c.size(); ++k) {
            bool mapped = false;
            const std::string* value = c.value(row, k);
            values.push_back(value ? json(to_json_text(*value, mapped)) : json(nullptr));
            latin1.push_back(mapped);
            any_latin1 = any_latin1 || mapped;
            const char* j = judgement_name(row.judgement(k));
            judgements.push_back(j ? json(j) : json(nullptr));
        }
        const Verdict* v = row.verdict(c.options.reading);
        json entry = {{"group", group_name(row.group)},
                      {"label", to_json_text(row.label, ignored)},
                      {"run_order", row.line ? json(row.line->run_order) : json(nullptr)},
                      {"call", row.line ? json(row.line->call) : json(nullptr)},
                      {"standard", v ? json(standard_name(v->standard)) : json(nullptr)},
                      {"expected", v && v->standard == Standard::Fixed && !depends_on_earlier_cell(*v)
                                       ? json(v->expected) : json(nullptr)},
                      {"clause", v ? json(v->clause) : json(nullptr)},
                      {"differs", row.differs},
                      {"values", std::move(values)},
                      {"judgements", std::move(judgements)}};
        // The extended probe's expectation is a pattern; where its alternatives are for some targets only, the
        // ones for each library's target are given too.
        if (v && v->pattern) {
            entry["expected"] = v->expected.empty() ? json(nullptr) : json(v->expected);
            if (!row.expected.empty())
                entry["expected_per_library"] = row.expected;
        }
        // Where the expected line depends on what an earlier probe stored, it is per library.
        if (v && depends_on_earlier_cell(*v)) {
            json expected = json::array();
            for (std::size_t k = 0; k < c.size(); ++k)
                expected.push_back(*c.expected(row, k));
            entry["expected"] = expected[c.options.reference];
            entry["expected_per_library"] = std::move(expected);
        }
        if (!row.findings.empty()) {
            json findings = json::array();
            for (std::size_t k = 0; k < c.size(); ++k) {
                const CallFinding f = row.finding(k);
                findings.push_back(f == CallFinding::Crashed ? json("crashed")
                                   : f == CallFinding::Hung  ? json("hung")
                                   : f == CallFinding::Absent ? json("absent")
                                                              : json(nullptr));
            }
            entry["findings"] = std::move(findings);
        }
        // Only present when needed: which values were mapped byte by byte.
        if (any_latin1)
            entry["latin1"] = std::move(latin1);
        rows.push_back(std::move(entry));
    }
    doc["rows"] = std::move(rows);
    out << doc.dump(2) << '\n';
}

}  // namespace libc_compare
