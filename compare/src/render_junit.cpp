// JUnit XML for a CI system: per library a test suite, per row the standard fixes a test case, violations as failures.
#include "baseline.h"
#include "probe.h"
#include "render.h"
#include "text_encoding.h"

#include <vector>

namespace libc_compare {

namespace {

// Text for an XML 1.0 attribute or element. Of the text escape_visible leaves, XML 1.0 cannot
// carry the noncharacters U+FFFE and U+FFFF; the line table's own text needs only this.
std::string xml_escaped(std::string_view visible)
{
    std::string out;
    out.reserve(visible.size());
    for (std::size_t pos = 0; pos < visible.size(); ++pos) {
        const char ch = visible[pos];
        switch (ch) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&apos;"; continue;
        default: break;
        }
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (ch == '\xef' && visible.compare(pos, 2, "\xef\xbf") == 0 && pos + 2 < visible.size() &&
            (visible[pos + 2] == '\xbe' || visible[pos + 2] == '\xbf')) {
            out += visible[pos + 2] == '\xbe' ? "\\u{FFFE}" : "\\u{FFFF}";
            pos += 2;
            continue;
        }
        out += ch;
    }
    return out;
}

// A transcript's text (names, lines): escaped for a terminal first, so control bytes and bytes
// that are not UTF-8, which XML cannot carry, are shown as \x01 and the like; then for XML.
std::string xml_text(std::string_view raw)
{
    return xml_escaped(escape_visible(raw));
}

std::string bracketed(const std::optional<std::string_view>& line)
{
    return line ? "[" + std::string(*line) + "]" : std::string("no line");
}

// Whether a row is a test case: the first probe's rows whose result the standard fixes; of the extended
// probe's, those a conforming result is held to, so every row that can be a violation.
bool is_case(const LineRow& line, Reading reading)
{
    const Verdict& v = line.verdict(reading);
    if (!v.pattern)
        return v.standard == Standard::Fixed;
    return v.standard == Standard::Fixed || v.standard == Standard::AnnexF ||
           (v.standard != Standard::Undefined && v.standard != Standard::Recommended && !v.expected.empty());
}

struct Case {
    const LineRow* line;
    const Row* row;  // nullptr past the end of every transcript
};

// Lines that crashed or hung the probe, once a probe reports them, are to be errors (<error>),
// counted in the errors attributes that are 0 for now.
enum class Outcome { Passed, Failed, Skipped };

}  // namespace

void render_junit(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    // The rows whose result the standard fixes, in run order, whether or not a transcript wrote them.
    const std::vector<LineRow>& table = line_table(c.probe);
    const std::string probe_name(program_name(c.probe));
    std::vector<const Row*> row_of(table.size(), nullptr);
    for (const Row& row : c.rows)
        if (row.line)
            row_of[static_cast<std::size_t>(row.line->run_order - 1)] = &row;
    std::vector<Case> cases;
    for (const LineRow& line : table)
        if (is_case(line, c.options.reading) &&
            (!c.options.group || line.group == *c.options.group))
            cases.push_back({&line, row_of[static_cast<std::size_t>(line.run_order - 1)]});

    auto outcome = [&](const Case& test, std::size_t k) {
        if (!test.row || c.missing(*test.row, k))
            return Outcome::Skipped;
        if (test.row->judgement(k) != Judgement::Violates)
            return Outcome::Passed;
        return options.baseline && options.baseline->known(k, *test.row) ? Outcome::Skipped : Outcome::Failed;
    };
    std::size_t all_failures = 0, all_skipped = 0;
    std::vector<std::pair<std::size_t, std::size_t>> counts(c.size());  // failures, skipped
    for (std::size_t k = 0; k < c.size(); ++k)
        for (const Case& test : cases) {
            const Outcome o = outcome(test, k);
            counts[k].first += o == Outcome::Failed;
            counts[k].second += o == Outcome::Skipped;
        }
    for (const auto& [failures, skipped] : counts) {
        all_failures += failures;
        all_skipped += skipped;
    }

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites name=\"" << probe_name << "\" tests=\"" << cases.size() * c.size() << "\" failures=\""
        << all_failures << "\" errors=\"0\" skipped=\"" << all_skipped << "\">\n";
    for (std::size_t k = 0; k < c.size(); ++k) {
        out << "  <testsuite name=\"" << xml_text(c.library(k)) << "\" tests=\"" << cases.size() << "\" failures=\""
            << counts[k].first << "\" errors=\"0\" skipped=\"" << counts[k].second << "\">\n";
        for (const Case& test : cases) {
            const LineRow& line = *test.line;
            out << "    <testcase classname=\"" << probe_name << '.' << xml_escaped(group_name(line.group))
                << "\" name=\"" << line.run_order << ' ' << xml_text(line.label) << "\"";
            const Outcome o = outcome(test, k);
            const UnstableLine* unstable = test.row ? c.unstable(*test.row, k) : nullptr;
            if (o == Outcome::Passed && !unstable) {
                out << "/>\n";
                continue;
            }
            out << ">\n";
            if (o == Outcome::Passed) {
                // a passing line that was unstable: the note below is all it has
            } else if (!test.row || c.missing(*test.row, k)) {
                out << "      <skipped message=\"missing (the transcript ends at row " << c.ends_at[k] << ")\"/>\n";
            } else {
                // The extended probe's expectation is a pattern of the result: its line's result beside it.
                std::optional<std::string_view> wrote = c.value(*test.row, k);
                if (wrote && line.verdict(c.options.reading).pattern)
                    wrote = result_after_separator(*wrote, line.label.size(), line.separator);
                const std::optional<std::string_view> expected = c.expected(*test.row, k);
                const std::string summary = "wrote " + bracketed(wrote) + ", expected " + bracketed(expected);
                const Verdict& v = line.verdict(c.options.reading);
                const char* element = o == Outcome::Failed ? "failure" : "skipped";
                out << "      <" << element << " message=\""
                    << (o == Outcome::Failed ? "" : xml_escaped("known violation (in baseline " + options.baseline->shown + "): "))
                    << xml_text(summary)
                    << "\"" << (o == Outcome::Failed ? " type=\"violation\"" : "") << ">"
                    << "call:     " << xml_escaped(line.call) << '\n'
                    << "expected: " << xml_text(bracketed(expected)) << '\n'
                    << "written:  " << xml_text(bracketed(wrote)) << '\n'
                    << "clause:   " << xml_escaped(v.clause) << "</" << element << ">\n";
            }
            if (unstable)
                out << "      <system-out>unstable: the line differed between two runs of the same build, so the "
                       "library read memory it should not have, or depends on something outside the call\nrun 1:    "
                    << xml_text(bracketed(std::string_view(unstable->runs[0]))) << "\nrun 2:    " << xml_text(bracketed(std::string_view(unstable->runs[1])))
                    << "</system-out>\n";
            out << "    </testcase>\n";
        }
        out << "  </testsuite>\n";
    }
    out << "</testsuites>\n";
}

}  // namespace libc_compare
