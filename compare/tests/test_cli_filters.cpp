// End-to-end tests of the filters (--group, --only, --reference, --from/--to) in every format: the rows,
// the totals, the summaries and the exit status are all of what the filter leaves.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>

using test_support::CommandResult;
using test_support::fixture_path;
using test_support::run_command;

using test_support::contains;
using test_support::library;

namespace {

CommandResult compare(std::vector<std::string> args)
{
    args.insert(args.begin(), {"/usr/bin/env", "-u", "COLUMNS", LIBC_COMPARE_EXE});
    return run_command(args);
}

// What an output says it counts: the rows that differ (in the porting view, the calls whose result
// changes), the rows compared, the violations, and the libraries. -1 where a format does not say.
struct Figures {
    long differing = -1, rows = -1, violations = -1, libraries = -1;
};

std::ostream& operator<<(std::ostream& out, const Figures& f)
{
    return out << "{differing " << f.differing << ", rows " << f.rows << ", violations " << f.violations
               << ", libraries " << f.libraries << "}";
}

// The integers in `text` from `from` on, in order, at most `count` of them.
std::vector<long> numbers_in(const std::string& text, std::size_t from, std::size_t count)
{
    std::vector<long> numbers;
    for (std::size_t pos = from; pos < text.size() && numbers.size() < count;) {
        if (!std::isdigit(static_cast<unsigned char>(text[pos]))) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        numbers.push_back(std::stol(text.substr(pos, end - pos)));
        pos = end;
    }
    return numbers;
}

long first_of(const std::vector<long>& numbers)
{
    return numbers.empty() ? -2 : numbers.front();
}

long count_of(const std::string& text, const std::string& needle)
{
    long n = 0;
    for (std::size_t pos = 0; (pos = text.find(needle, pos)) != std::string::npos; pos += needle.size())
        ++n;
    return n;
}

// The three figures of a totals sentence "D of R ...; V violations" that starts at `at`, past a
// porting view's "Porting from A to B: " (names hold digits).
void totals_at(const std::string& out, std::size_t at, Figures& f)
{
    if (at == std::string::npos)
        return;
    if (out.compare(at, 12, "Porting from") == 0)
        at = out.find(": ", at) + 2;
    const std::vector<long> n = numbers_in(out, at, 3);
    if (n.size() == 3 && out.find(" of ", at) < out.find('\n', at)) {
        f.differing = n[0];
        f.rows = n[1];
        f.violations = n[2];
    }
}

Figures figures_of(const std::string& format, const std::string& out)
{
    Figures f;
    if (format == "text") {
        const std::size_t total = out.find("\ntotal: ");
        totals_at(out, total == std::string::npos ? total : total + 1, f);
        f.libraries = first_of(numbers_in(out, out.rfind("libc-compare: ", 0) == 0 ? 0 : out.size(), 1));
    } else if (format == "markdown") {
        // The totals follow the line that says what the transcripts cover.
        const std::size_t covered = out.find("\nThe transcripts cover ");
        totals_at(out, covered == std::string::npos ? covered : out.find("\n\n", covered + 1) + 2, f);
        // The table's header names a column per library between its three leading and one trailing columns.
        const std::string header = out.substr(0, out.find('\n'));
        f.libraries = count_of(header, "|") - 5;
    } else if (format == "json") {
        const nlohmann::json doc = nlohmann::json::parse(out);
        f.differing = doc.contains("porting") ? static_cast<long>(doc["porting"]["changed_rows"].size())
                                              : doc["differing_rows"].get<long>();
        f.rows = static_cast<long>(doc["rows"].size());
        f.violations = 0;
        for (const auto& [name, summary] : doc["summary"].items())
            f.violations += summary["violations"].get<long>();
        f.libraries = static_cast<long>(doc["libraries"].size());
    } else if (format == "html") {
        const std::size_t covered = out.find("is probed. ");
        totals_at(out, covered == std::string::npos ? covered : covered + 11, f);
        const std::size_t title = out.find("<title>libc-probe: ");
        if (title != std::string::npos)
            f.libraries = first_of(numbers_in(out, title, 1));
    } else if (format == "junit") {
        // Test cases are the rows the standard fixes; every violation of these inputs is on one.
        const std::size_t suites = out.find("<testsuites ");
        if (suites != std::string::npos)
            f.violations = first_of(numbers_in(out, out.find("failures=\"", suites), 1));
        f.libraries = count_of(out, "<testsuite name=");
    }
    return f;
}

// Markdown escapes the underscores of a name.
std::string markdown_name(std::string name)
{
    for (std::size_t pos = 0; (pos = name.find('_', pos)) != std::string::npos; pos += 2)
        name.insert(pos, 1, '\\');
    return name;
}

struct FilterCase {
    std::string name;
    std::vector<std::string> args;
    Figures expected;
    int status;
    std::string reference;  // the column the summaries are against
};

void PrintTo(const FilterCase& test, std::ostream* out)
{
    *out << test.name;
}

class CliFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CliFilters, EveryFormatCountsWhatTheFilterLeavesAndExitsOnIt)
{
    const FilterCase& test = GetParam();
    for (const std::string format : {"text", "markdown", "json", "html", "junit"}) {
        std::vector<std::string> args = {"--format", format};
        args.insert(args.end(), test.args.begin(), test.args.end());
        for (const char* name : {"glibc-x86_64", "musl-x86_64", "dietlibc-x86_64"})
            args.push_back(library(name));
        const CommandResult r = compare(args);
        EXPECT_EQ(r.status, test.status) << format << ": " << r.err;
        Figures seen = figures_of(format, r.out);
        Figures expected = test.expected;
        if (format == "junit")
            expected.differing = expected.rows = -1;
        EXPECT_EQ(seen.differing, expected.differing) << format << " " << seen << "\n" << r.out.substr(0, 3000);
        EXPECT_EQ(seen.rows, expected.rows) << format << " " << seen;
        EXPECT_EQ(seen.violations, expected.violations) << format << " " << seen;
        EXPECT_EQ(seen.libraries, expected.libraries) << format << " " << seen;
        const std::string& ref = test.reference;
        if (format == "text") {
            EXPECT_TRUE(contains(r.out, "per library, against " + ref + "\n")) << r.out;
        } else if (format == "json") {
            EXPECT_EQ(nlohmann::json::parse(r.out)["reference"], ref);
        } else if (format == "html") {
            EXPECT_TRUE(contains(r.out, "libraries against " + ref + "</title>"));
        } else if (format == "markdown") {
            EXPECT_TRUE(contains(r.out, "Per library, against " + markdown_name(ref)))
                << r.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FormatTimesFilter, CliFilters,
    ::testing::Values(
        FilterCase{"none", {}, {102, 350, 5, 3}, 1, "glibc-x86_64"},
        FilterCase{"group", {"--group", "scans"}, {5, 16, 4, 3}, 1, "glibc-x86_64"},
        // A group where the libraries agree: nothing differs, whatever the other groups hold.
        FilterCase{"group_that_agrees", {"--group", "parse"}, {0, 1, 0, 3}, 0, "glibc-x86_64"},
        // dietlibc's violations are all outside the classification rows.
        FilterCase{"group_without_violations",
                   {"--group", "classification", "--fail-on=violations"},
                   {95, 256, 0, 3},
                   0,
                   "glibc-x86_64"},
        FilterCase{"only", {"--only", "glibc-x86_64,musl-x86_64"}, {1, 350, 0, 2}, 1, "glibc-x86_64"},
        FilterCase{"only_with_violations_failing",
                   {"--only", "glibc-x86_64,musl-x86_64", "--fail-on=violations"},
                   {1, 350, 0, 2},
                   0,
                   "glibc-x86_64"},
        FilterCase{"reference", {"--reference", "dietlibc-x86_64"}, {102, 350, 5, 3}, 1, "dietlibc-x86_64"},
        FilterCase{"porting", {"--from", "glibc-x86_64", "--to", "dietlibc-x86_64"}, {101, 350, 5, 2}, 1,
                   "glibc-x86_64"},
        // By truth glibc's and musl's classes agree: no call changes, so no failure.
        FilterCase{"porting_in_a_group",
                   {"--from", "glibc-x86_64", "--to", "musl-x86_64", "--group", "classification"},
                   {0, 256, 0, 2},
                   0,
                   "glibc-x86_64"},
        FilterCase{"porting_to_the_reference_of_another_run",
                   {"--from", "dietlibc-x86_64", "--to", "musl-x86_64", "--fail-on=violations"},
                   {102, 350, 5, 2},
                   1,
                   "dietlibc-x86_64"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// The summaries are of the group alone: the per-library counts, the rows missing from a transcript
// cut short, and the baseline's known violations (one outside the group is not "fixed").
TEST(CliFilters, SummariesAndBaselineAreOfTheGroup)
{
    test_support::TempDir dir;
    std::string cut;
    {
        const std::string whole = test_support::sample("libraries/dietlibc-x86_64.txt");
        std::size_t end = 0;
        for (int line = 0; line < 300; ++line)
            end = whole.find('\n', end) + 1;
        cut = dir.write("cut.txt", whole.substr(0, end));
    }
    CommandResult r = compare({"--format", "json", "--group", "scans", library("glibc-x86_64"), cut});
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["group"], "scans");
    EXPECT_EQ(doc["summary"]["cut"]["missing"], 16) << "the rows missing are the group's";
    EXPECT_EQ(doc["summary"]["cut"]["violations"], 0);
    for (const auto& row : doc["rows"])
        EXPECT_EQ(row["group"], "scans");

    const std::string baseline = dir.path() + "/baseline.json";
    ASSERT_EQ(compare({"--write-baseline", baseline, library("dietlibc-x86_64")}).status, 0);
    CommandResult scans = compare({"--group", "scans", "--baseline", baseline, "--fail-on=violations",
                                   library("dietlibc-x86_64")});
    EXPECT_EQ(scans.status, 0) << scans.out << scans.err;
    EXPECT_TRUE(contains(scans.out, ": 0 new, 4 known, 0 fixed, 1 not judged")) << scans.out;
    EXPECT_TRUE(contains(scans.out, "outside the group compared (--group scans)")) << scans.out;
}

// The porting view in JSON: the rows that change, those the text summarises, and true's values.
TEST(CliFilters, JsonCarriesThePortingView)
{
    CommandResult r = compare({"--format", "json", "--from", "glibc-x86_64", "--to", "dietlibc-x86_64",
                               library("glibc-x86_64"), library("musl-x86_64"), library("dietlibc-x86_64")});
    ASSERT_EQ(r.status, 1) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    const nlohmann::json& porting = doc["porting"];
    EXPECT_EQ(porting["from"], "glibc-x86_64");
    EXPECT_EQ(porting["to"], "dietlibc-x86_64");
    EXPECT_EQ(porting["changed_rows"].size(), 101u);
    EXPECT_EQ(porting["summarised_rows"].size(), 95u);
    EXPECT_EQ(porting["true_values"]["isdigit"], (nlohmann::json{{"from", {2048}}, {"to", {1}}}));
    EXPECT_TRUE(porting["true_value_changes"].get<bool>());
    EXPECT_EQ(porting["locale_classes"]["to"], "printable 0xa0-0xfe");
    for (const auto& index : porting["changed_rows"]) {
        const nlohmann::json& row = doc["rows"][index.get<std::size_t>()];
        EXPECT_NE(row["values"][0], row["values"][1]) << row.dump();
    }
    EXPECT_EQ(doc["libraries"], (nlohmann::json{"glibc-x86_64", "dietlibc-x86_64"}));

    CommandResult same = compare({"--from", "glibc-x86_64", "--to", "glibc-x86_64", library("glibc-x86_64"),
                                  library("musl-x86_64")});
    EXPECT_EQ(same.status, 2);
    EXPECT_TRUE(contains(same.err, "the same column")) << same.err;
    CommandResult other = compare({"--from", "glibc-x86_64", "--to", "musl-x86_64", "--reference", "musl-x86_64",
                                   library("glibc-x86_64"), library("musl-x86_64")});
    EXPECT_EQ(other.status, 2);
    EXPECT_TRUE(contains(other.err, "--reference musl-x86_64: the porting view's reference is the library ported from"))
        << other.err;
}

}  // namespace
