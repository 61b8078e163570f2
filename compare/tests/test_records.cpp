// Tests of what the matrix's record beside a transcript changes: the target's width of int in the expected
// texts, lines unstable between two runs, and routines another library supplied, in every output format.
#include "judgement.h"
#include "line_table.h"
#include "reproducer.h"
#include "sha256.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using namespace libc_compare;
using namespace test_support;
using nlohmann::json;

using test_support::compare;
using test_support::contains;

namespace {

// A run order counts from 1, so row 320 is the table's element 319. A run order of 0, or one past
// the table's end, makes at() throw and fail the test instead of reading a neighbouring row.
const LineRow& first_row(int run_order)
{
    return line_table(Probe::First).at(static_cast<std::size_t>(run_order - 1));
}

// Splits with the same split_transcript the tests of the renderers use, so element n - 1 is the
// transcript's line n; the tests below pick lines out by that offset.
std::vector<std::string> lines_of(const std::string& text)
{
    return line_strings(split_transcript(text));
}

// Ends every line with a newline, the last one too, so the text has a final newline whatever the
// source had. An empty list gives empty text.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// glibc's transcript with the five lines a 16-bit int changes written as avr-libc writes them.
std::string sixteen_bit_transcript()
{
    std::vector<std::string> lines = lines_of(sample("libraries/glibc-x86_64.txt"));
    lines.at(319) = "x    =:f867:";
    lines.at(321) = "+x    =:f867:";
    lines.at(323) = " x    =:f867:";
    lines.at(325) = "#x    =:0xf867:";
    lines.at(331) = "%x s=     -123xyz     n=1 i=fedd";
    return joined(lines);
}

// Runs the command for JSON, with the extra options placed ahead of the files, and returns the
// parsed document. Records are read afresh on each run, so a test can write or replace one between
// two calls. Statuses 0 and 1 both come with a document; after any other, the expectation fails
// with standard error shown, and parse throws if the output is not JSON.
json judged(const std::vector<std::string>& files, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--format", "json"};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), files.begin(), files.end());
    const CommandResult r = compare(args);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
    return json::parse(r.out);
}

// Finds a row by its run order, not by its place in the array. The result refers into doc, so the
// document has to be held in a variable for as long as the row is used.
const json& json_row(const json& doc, int run_order)
{
    for (const json& row : doc["rows"])
        if (row["run_order"] == run_order)
            return row;
    // A null stands in for the missing row so that a reference can still be returned. The recorded
    // failure matters because contains() on a null is false, and a test that expects a member to
    // be absent would otherwise pass.
    static const json none;
    ADD_FAILURE() << "no row " << run_order;
    return none;
}

TEST(IntWidth, ExpectedTextsFollowTheTargetsInt)
{
    // The rows with negative values appear at both widths, so a text that ignored the width would
    // fail one of each pair. The value -1945 is fffff867 in 32 bits and f867 in 16, since 0x10000
    // - 0x799 = 0xf867.
    const struct {
        int run_order;
        int int_bits;
        const char* want;
    } cases[] = {
        {320, 32, "x    =:fffff867:"},   {320, 16, "x    =:f867:"},  {326, 32, "#x    =:0xfffff867:"},
        {326, 16, "#x    =:0xf867:"},    {332, 32, "%x s=     -123xyz     n=1 i=fffffedd"},
        {332, 16, "%x s=     -123xyz     n=1 i=fedd"},
        {319, 16, "x    =:799:"},  // a positive int is the same at every width
    };
    for (const auto& c : cases) {
        const Verdict& v = first_row(c.run_order).posix;
        EXPECT_EQ(expected_line(v, 0, c.int_bits), c.want) << c.run_order << " at " << c.int_bits << " bits";
    }
    EXPECT_EQ(expected_line(first_row(320).posix, 0), "x    =:fffff867:") << "32 bits where none is stated";
    EXPECT_TRUE(depends_on_int_width(first_row(320).posix));
    EXPECT_FALSE(depends_on_int_width(first_row(319).posix));
    EXPECT_FALSE(depends_on_int_width(first_row(329).posix)) << "{i} is the earlier cell's, not the width's";

    // The cell a %x line shows is an int of the target's width: its top bit is the sign.
    const LineRow& scan = first_row(332);
    // At 16 bits the top bit of fedd is set, so the value is 65245 - 65536 = -291.
    EXPECT_EQ(shown_i(scan, "%x s=     -123xyz     n=1 i=fedd", 16), -291);
    EXPECT_EQ(shown_i(scan, "%x s=     -123xyz     n=1 i=fffffedd"), -291);
    // With no width given the cell has 32 bits; fedd then leaves the top bit clear and stays
    // positive, 65245.
    EXPECT_EQ(shown_i(scan, "%x s=     -123xyz     n=1 i=fedd"), 0xfedd);

    // A reproducer states the line its target's width fixes.
    EXPECT_TRUE(contains(reproducer(first_row(320), Reading::Posix, 0, 16), "fix its line: x    =:f867:"));
    EXPECT_TRUE(contains(reproducer(first_row(320), Reading::Posix, 0), "fix its line: x    =:fffff867:"));
}

TEST(IntWidth, TheRecordStatesTheWidthATranscriptIsJudgedAt)
{
    TempDir dir;
    const std::string avr = dir.write("avr.txt", sixteen_bit_transcript());
    const std::string glibc = dir.write("glibc.txt", sample("libraries/glibc-x86_64.txt"));
    // Kept in ascending order because the vectors are compared element by element and
    // violated_rows collects in the document's row order. These are the line numbers of the five
    // indices replaced in sixteen_bit_transcript.
    const std::vector<int> changed = {320, 322, 324, 326, 332};
    // Turns a library's name into its column, since each row's judgements are listed in the order
    // of the document's libraries. The name has to be one of them: otherwise k is one past the
    // last column.
    auto violated_rows = [](const json& doc, const std::string& name) {
        std::vector<int> rows;
        const auto& names = doc["libraries"];
        const std::size_t k = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        for (const json& row : doc["rows"])
            if (row["judgements"][k] == "violates")
                rows.push_back(row["run_order"].get<int>());
        return rows;
    };
    // Without a record, 32 bits as before: the five lines are violations.
    EXPECT_EQ(violated_rows(judged({glibc, avr}), "avr"), changed);

    // The record is matched to its transcript by name, avr.json to avr.txt in the same directory.
    // Only the record is new here; the transcript is the one that had five violations just above.
    dir.write("avr.json", R"({"schema_version": 1, "library": "avr", "int_bits": 16})");
    const json doc = judged({glibc, avr});
    EXPECT_EQ(violated_rows(doc, "avr"), std::vector<int>{});
    EXPECT_EQ(doc["summary"]["avr"]["violations"], 0);
    // One text for each library in the order of the arguments. glibc has no record yet and so
    // keeps the 32-bit text beside avr's 16-bit one.
    EXPECT_EQ(json_row(doc, 320)["expected_per_library"], json::array({"x    =:fffff867:", "x    =:f867:"}));
    EXPECT_EQ(json_row(doc, 332)["expected_per_library"][1], "%x s=     -123xyz     n=1 i=fedd");

    // The width binds both ways: glibc's 32-bit lines under a record of 16 bits are the violations.
    dir.write("glibc.json", R"({"schema_version": 1, "int_bits": 16})");
    // glibc is judged alone, so the violations come from its own record and not from a comparison
    // with another column.
    EXPECT_EQ(violated_rows(judged({glibc}), "glibc"), changed);
    // A record that is not the matrix's says nothing.
    dir.write("glibc.json", R"({"schema_version": 2, "int_bits": 16})");
    EXPECT_EQ(violated_rows(judged({glibc}), "glibc"), std::vector<int>{});
}

TEST(UnstableLines, MarkedInEveryFormatAndCountedApartFromJudgements)
{
    TempDir dir;
    // Both transcripts hold the same bytes, so whatever sets the two columns apart in the output
    // comes from the record.
    const std::string text = sample("libraries/glibc-x86_64.txt");
    const std::string glibc = dir.write("glibc.txt", text);
    const std::string shaky = dir.write("shaky.txt", text);
    const std::string line_272 = lines_of(text).at(271);
    // Line 272 is fixed (and right as written); line 40 a classification line; 999 lies past the end, and
    // the extended block's entry belongs to the other transcript.
    dir.write("shaky.json", R"({"schema_version": 1, "transcript": {"sha256": ")" + sha256_hex(text) + R"("}, "unstable": [
        {"line": 272, "runs": [")" + line_272 + R"(", "d    =:1946:"]},
        {"line": 40, "runs": ["i=27 isdigit=0 iscntrl=0 isprint=16384", "i=27 isdigit=0 iscntrl=1 isprint=16384"]},
        {"line": 999, "runs": ["a", "b"]}, {"line": "12", "runs": ["a", "b"]}],
        "extended": {"unstable": [{"line": 1, "runs": ["a", "b"]}]}})");

    const json doc = judged({glibc, shaky});
    EXPECT_EQ(doc["summary"]["shaky"]["unstable"], 2);
    EXPECT_EQ(doc["summary"]["shaky"]["violations"], 0) << "an unstable line is no violation by being unstable";
    EXPECT_FALSE(doc["summary"]["glibc"].contains("unstable"));
    const json& row = json_row(doc, 272);
    ASSERT_TRUE(row.contains("unstable")) << row.dump();
    // The row's list has an entry for each library, null where that library's line is stable, so
    // an index means the same here as in the judgements.
    EXPECT_EQ(row["unstable"][0], nullptr);
    EXPECT_EQ(row["unstable"][1], json({{"line", 272}, {"runs", {line_272, "d    =:1946:"}}}));
    EXPECT_EQ(row["judgements"][1], "conforms");
    EXPECT_FALSE(json_row(doc, 273).contains("unstable"));

    // Text shows the unstable rows though they differ from nothing, with both runs and what it means.
    CommandResult r = compare({glibc, shaky});
    // Unstable lines alone leave the exit status at 0, as for two transcripts that agree.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "272  d    =:  [1945]  [1945] #")) << r.out;
    EXPECT_TRUE(contains(r.out, "read memory it should not have, or depends on something outside the call")) << r.out;
    EXPECT_TRUE(contains(r.out, "row 272, shaky line 272: run 1 [d    =:1945:], run 2 [d    =:1946:]")) << r.out;
    EXPECT_TRUE(contains(r.out, "shaky: 2 unstable lines, counted apart from its judgements")) << r.out;

    r = compare({"--format", "markdown", glibc, shaky});
    EXPECT_TRUE(contains(r.out, "**unstable**: run 1 `[d    =:1945:]`, run 2 `[d    =:1946:]`")) << r.out;
    EXPECT_TRUE(contains(r.out, "shaky: 2 lines **unstable**")) << r.out;

    r = compare({"--format", "html", "--all", glibc, shaky});
    EXPECT_TRUE(contains(r.out, "title=\"run 1: [d    =:1945:] run 2: [d    =:1946:]\">unstable between two runs"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "id=\"record-findings\"")) << r.out;

    // The finding goes into system-out and not into a failure element, which is why the failure
    // count checked below stays 0.
    r = compare({"--format", "junit", glibc, shaky});
    EXPECT_TRUE(contains(r.out, "<testcase classname=\"libc-probe.integer conversions\" name=\"272 d    =:\">\n"
                                "      <system-out>unstable: the line differed between two runs"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "run 1:    [d    =:1945:]\nrun 2:    [d    =:1946:]</system-out>")) << r.out;
    EXPECT_TRUE(contains(r.out, "failures=\"0\"")) << r.out;
}

TEST(UnstableLines, TheExtendedProbeReadsItsOwnBlock)
{
    TempDir dir;
    const std::string text = sample("extended/glibc-x86_64.extended.txt");
    const std::string glibc = dir.write("glibc.extended.txt", text);
    // The summary calls this library "shaky" and its record is shaky.json: the ".extended" part of
    // the file's name belongs to neither, so one record serves both probes' transcripts.
    const std::string shaky = dir.write("shaky.extended.txt", text);
    const std::string header = lines_of(text).at(0);
    const std::string digest = sha256_hex(text);
    dir.write("shaky.json", R"({"schema_version": 1, "transcript": {"sha256": ")" + digest + R"("},
        "unstable": [{"line": 2, "runs": ["a", "b"]}],
        "extended": {"transcript": {"sha256": ")" + digest + R"("},
                     "unstable": [{"line": 1, "runs": [")" + header + R"(", "libc-probe-extended 0"]}]}})");
    const json doc = judged({glibc, shaky});
    EXPECT_EQ(doc["summary"]["shaky"]["unstable"], 1);
    EXPECT_EQ(json_row(doc, 1)["unstable"][1]["runs"][1], "libc-probe-extended 0");
    EXPECT_FALSE(json_row(doc, 2).contains("unstable")) << "the top level is the first probe's";
}

// A record's unstable lines are numbers in the transcript it was written with: beside another transcript
// (a later run's, say) they would mark the wrong lines, so they apply only where the record's digest of
// its transcript (the extended block's for the extended probe) is that of the transcript beside it.
TEST(UnstableLines, OnlyFromARecordOfTheTranscriptBesideIt)
{
    TempDir dir;
    const std::string text = sample("libraries/glibc-x86_64.txt");
    const std::string extended_text = sample("extended/glibc-x86_64.extended.txt");
    const std::string glibc = dir.write("glibc.txt", text);
    const std::string shaky = dir.write("shaky.txt", text);
    const std::string glibc_extended = dir.write("glibc.extended.txt", extended_text);
    const std::string shaky_extended = dir.write("shaky.extended.txt", extended_text);
    const std::string entry = R"([{"line": 272, "runs": ["d    =:1945:", "d    =:1946:"]}])";
    const std::string extended_entry = R"([{"line": 1, "runs": ["libc-probe-extended 1", "libc-probe-extended 0"]}])";
    // Rewrites shaky.json with the given digests, one for each block. An empty digest leaves out
    // the whole transcript member; its trailing comma is part of the same string, so the JSON
    // stays valid either way.
    auto record = [&](const std::string& top_digest, const std::string& extended_digest) {
        const std::string top = top_digest.empty() ? "" : R"("transcript": {"sha256": ")" + top_digest + R"("}, )";
        const std::string ext = extended_digest.empty() ? "" : R"("transcript": {"sha256": ")" + extended_digest + R"("}, )";
        dir.write("shaky.json", R"({"schema_version": 1, )" + top + R"("unstable": )" + entry +
                                    R"(, "extended": {)" + ext + R"("unstable": )" + extended_entry + "}}");
    };
    // The two counts are what the summary should give for each probe. A count of 0 also means that
    // the warning about the digest is expected.
    struct Case {
        const char* what;
        std::string top, extended;  // the digests the record states, "" for none
        int first_unstable, extended_unstable;
    };
    // The digest is SHA-256's, as the matrix writes it (FIPS 180-2's example), and a file's is its bytes'.
    ASSERT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_EQ(file_sha256(shaky), sha256_hex(text));
    // A well-formed digest of a text one line longer, so the record is refused for not matching
    // and not for its form.
    const std::string stale = sha256_hex(text + "i=0\n");
    const Case cases[] = {
        {"both digests right", sha256_hex(text), sha256_hex(extended_text), 1, 1},
        {"a record of another run", stale, stale, 0, 0},
        {"no digest", "", "", 0, 0},
        {"each block's own digest, crossed", sha256_hex(extended_text), sha256_hex(text), 0, 0},
    };
    for (const Case& test : cases) {
        record(test.top, test.extended);
        // The same record is tried beside both transcripts, which shows that each is held to its
        // own block's digest.
        for (const bool extended : {false, true}) {
            const std::string& mine = extended ? shaky_extended : shaky;
            const CommandResult r = compare({"--format", "json", extended ? glibc_extended : glibc, mine});
            ASSERT_LE(r.status, 1) << test.what << r.err;
            const json doc = json::parse(r.out);
            const int expected = extended ? test.extended_unstable : test.first_unstable;
            // The summary leaves the member out when nothing is unstable, so a missing count is
            // read as 0.
            EXPECT_EQ(doc["summary"]["shaky"].value("unstable", 0), expected) << test.what << extended;
            const std::string warning = "libc-compare: warning: " + dir.path() + "/shaky.json: its " +
                                        (extended ? "extended." : "") + "transcript.sha256 is not that of " + mine;
            // Checked in both directions: the warning has to appear when the lines are ignored, a
            // record without a digest included, and has to be absent when they apply.
            EXPECT_EQ(contains(r.err, warning), expected == 0) << test.what << extended << r.err;
        }
    }
}

TEST(BorrowedRoutines, RowsOfAnotherLibrarysRoutinesAreMarkedInTheirColumn)
{
    TempDir dir;
    const std::string text = sample("libraries/glibc-x86_64.txt");
    const std::string glibc = dir.write("glibc.txt", text);
    const std::string mixed = dir.write("mixed.txt", text);
    // The library's own file is the one that supplied most routines: msvcrt.dll with six against
    // libmingwex.a with one. Rows that call sscanf are therefore the borrowed ones.
    dir.write("mixed.json", R"({"schema_version": 1, "routine_sources": {
        "msvcrt.dll": ["atoi", "iscntrl", "isdigit", "isprint", "printf", "strcpy"], "libmingwex.a": ["sscanf"]}})");
    // Counted from the table's calls and not written as a number, so the expectation follows the
    // table when rows are added.
    std::size_t scan_rows = 0;
    for (const LineRow& row : line_table(Probe::First))
        scan_rows += contains(std::string(row.call), "sscanf(");
    // Guards against a search text that matches few rows or none, which would let the counts below
    // agree while showing little.
    ASSERT_GT(scan_rows, 10u);

    const json doc = judged({"--all", glibc, mixed});
    EXPECT_EQ(doc["summary"]["mixed"]["borrowed_rows"], scan_rows);
    EXPECT_FALSE(doc["summary"]["glibc"].contains("borrowed_rows"));
    EXPECT_EQ(json_row(doc, 345)["borrowed_from"], json::array({nullptr, "libmingwex.a"}));
    EXPECT_FALSE(json_row(doc, 349).contains("borrowed_from")) << "printf alone is msvcrt.dll's";

    CommandResult r = compare({"--all", glibc, mixed});
    EXPECT_TRUE(contains(r.out, "[80] @libmingwex.a")) << r.out;
    EXPECT_TRUE(contains(r.out, "mixed: " + std::to_string(scan_rows) +
                                    " rows call routines of another library (@FILE in its column; most of its "
                                    "routines were linked from msvcrt.dll)"))
        << r.out;
    r = compare({"--format", "markdown", "--all", glibc, mixed});
    EXPECT_TRUE(contains(r.out, "`[80]` *from libmingwex.a*")) << r.out;
    r = compare({"--format", "html", "--all", glibc, mixed});
    EXPECT_TRUE(contains(r.out, "<span class=\"mark borrowed\">from libmingwex.a</span>")) << r.out;

    // The file the link took a routine from decides whose it is: UCRT's routines come from several DLLs, all
    // through libucrt.a; only mingw-w64's libmingwex.a is another library's.
    dir.write("mixed.json", R"({"schema_version": 1, "routine_sources": {
        "api-ms-win-crt-string-l1-1-0.dll": ["iscntrl", "isdigit", "isprint", "strcpy"],
        "api-ms-win-crt-convert-l1-1-0.dll": ["atoi"], "libucrt.a": ["printf"], "libmingwex.a": ["sscanf"]},
        "routines": {"atoi": {"defined_in": "/usr/x86_64-w64-mingw32/lib/libucrt.a"},
                     "iscntrl": {"defined_in": "/usr/x86_64-w64-mingw32/lib/libucrt.a"},
                     "isdigit": {"defined_in": "/usr/x86_64-w64-mingw32/lib/libucrt.a"},
                     "isprint": {"defined_in": "/usr/x86_64-w64-mingw32/lib/libucrt.a"},
                     "strcpy": {"defined_in": "/usr/x86_64-w64-mingw32/lib/libucrt.a"},
                     "printf": {"defined_in": "/usr/x86_64-w64-mingw32/lib/libucrt.a"},
                     "sscanf": {"defined_in": "/usr/x86_64-w64-mingw32/lib/libmingwex.a"}}})");
    // Going by the DLLs alone, the string DLL would lead with four of the seven routines, and atoi
    // and printf would count as borrowed. By defined_in, six of the seven come from libucrt.a, so
    // the borrowed rows are again just those that call sscanf.
    const json ucrt = judged({"--all", glibc, mixed});
    EXPECT_EQ(ucrt["summary"]["mixed"]["borrowed_rows"], scan_rows);
    EXPECT_FALSE(json_row(ucrt, 257).contains("borrowed_from")) << "atoi is UCRT's, from its convert DLL";
    EXPECT_EQ(json_row(ucrt, 345)["borrowed_from"][1], "libmingwex.a");

    // The extended transcript takes its block's sources: LLVM libc's overlay falls through to glibc for
    // setlocale, and a header's inline ("not linked") is the library's own.
    const std::string ext = sample("extended/glibc-x86_64.extended.txt");
    const std::string glibc_ext = dir.write("glibc.extended.txt", ext);
    const std::string overlay = dir.write("overlay.extended.txt", ext);
    // The two blocks disagree on purpose. The top level names libc.so.6 as the only source, so
    // reading it here would mark no setlocale row; in the extended block libllvmlibc.a leads with
    // five routines and libc.so.6 supplies one.
    dir.write("overlay.json", R"({"schema_version": 1, "routine_sources": {"libc.so.6": ["sscanf"]},
        "extended": {"routine_sources": {"libllvmlibc.a": ["printf", "snprintf", "sprintf", "sscanf", "strtol"],
                                         "libc.so.6": ["setlocale"], "not linked": ["isblank"]}}})");
    const json ext_doc = judged({"--all", glibc_ext, overlay});
    // Each marked row is checked to call setlocale, and the two counts are then compared. Together
    // these show that the marked rows are exactly the setlocale rows, with none missed and none
    // added, isblank's included.
    std::size_t setlocale_rows = 0, marked = 0;
    for (const json& row : ext_doc["rows"]) {
        // The type is tested first because get<std::string>() throws on a call that is not a
        // string, such as null.
        const bool calls_setlocale = row["call"].is_string() && contains(row["call"].get<std::string>(), "setlocale(");
        setlocale_rows += calls_setlocale;
        if (row.contains("borrowed_from")) {
            ++marked;
            EXPECT_TRUE(calls_setlocale) << row.dump();
            EXPECT_EQ(row["borrowed_from"][1], "libc.so.6");
        }
    }
    // Without a setlocale row in the table, the equal counts below would hold as 0 and 0 and prove
    // nothing.
    EXPECT_GT(setlocale_rows, 0u);
    EXPECT_EQ(marked, setlocale_rows);
    EXPECT_EQ(ext_doc["summary"]["overlay"]["borrowed_rows"], setlocale_rows);
}

}  // namespace
