// Tests of the findings on the seven libraries' real transcripts (tests/fixtures/libraries).
#include "comparison.h"
#include "render.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <set>

using namespace libc_compare;

namespace {

const char* const kLibraries[] = {"glibc-x86_64", "glibc-i386", "musl-x86_64", "dietlibc-x86_64",
                                  "llvmlibc-x86_64", "newlib-arm", "picolibc-arm"};

Transcript library(const std::string& name)
{
    Transcript t = split_transcript(test_support::fixture("libraries/" + name + ".txt"));
    t.name = name;
    return t;
}

std::vector<Transcript> all_libraries()
{
    std::vector<Transcript> all;
    for (const char* name : kLibraries)
        all.push_back(library(name));
    return all;
}

std::map<std::string, std::set<int>> violated_rows(const Comparison& c)
{
    std::map<std::string, std::set<int>> out;
    for (std::size_t k = 0; k < c.size(); ++k)
        out[c.library(k)];
    for (const Row& row : c.rows)
        for (std::size_t k = 0; k < c.size(); ++k)
            if (row.judgement(k) == Judgement::Violates)
                out[c.library(k)].insert(row.line->run_order);
    return out;
}

TEST(Findings, WhichRowsEachLibraryViolatesUnderEachReading)
{
    // dietlibc: %#x of -1945 as 16 bits, %x of "-123" without its sign, %2d not counting the
    // sign (twice), %3x not counting the 0x; the first two are undefined calls in strict C.
    const std::set<int> none;
    std::map<std::string, std::set<int>> posix = {
        {"glibc-x86_64", none}, {"glibc-i386", none}, {"musl-x86_64", none},
        {"dietlibc-x86_64", {326, 332, 338, 339, 341}}, {"llvmlibc-x86_64", none},
        {"newlib-arm", none}, {"picolibc-arm", none}};
    std::map<std::string, std::set<int>> strict = posix;
    strict["dietlibc-x86_64"] = {338, 339, 341};
    EXPECT_EQ(violated_rows(compare_transcripts(all_libraries())), posix);
    EXPECT_EQ(violated_rows(compare_transcripts(all_libraries(), {Mode::Truth, Reading::StrictC})), strict);
}

TEST(Findings, GlibcAndMuslDifferOnOneRowByTruthAndOnAllTrueValuesAsWritten)
{
    Comparison truth = compare_transcripts({library("glibc-x86_64"), library("musl-x86_64")});
    ASSERT_EQ(truth.differing_rows(), 1u);
    for (const Row& row : truth.rows) {
        if (row.differs) {
            EXPECT_EQ(row.line->run_order, 327) << "musl writes no line for %+10%";
        }
    }
    EXPECT_EQ(truth.summary[1].violations, 0u);
    EXPECT_EQ(truth.summary[1].undefined_differing, 1u);
    EXPECT_EQ(truth.summary[1].unspecified_variations, 128u);

    Comparison raw = compare_transcripts({library("glibc-x86_64"), library("musl-x86_64")}, {Mode::Raw});
    EXPECT_EQ(raw.differing_rows(), 129u);

    std::vector<const Row*> porting = porting_changes(truth, 0, 1);
    ASSERT_EQ(porting.size(), 1u);
    EXPECT_EQ(porting.front()->line->run_order, 327);
}

TEST(Findings, TrueValuesAndLocaleClassesAreSummarisedPerLibrary)
{
    Comparison c = compare_transcripts(all_libraries());
    auto values = true_values(c);
    EXPECT_EQ(values[0][0], (std::set<long long>{2048}));      // glibc's isdigit
    EXPECT_EQ(values[2][1], (std::set<long long>{1}));         // musl's iscntrl
    EXPECT_EQ(values[5][2], (std::set<long long>{1, 2, 4, 16, 128}));  // newlib's isprint: its class bits
    std::vector<std::string> locale = locale_classes(c);
    EXPECT_EQ(locale[0], "none control or printable");
    EXPECT_EQ(locale[3], "printable 0xa0-0xfe");
    // Those variations are allowed, so by default no locale row is listed.
    for (const Row& row : c.rows) {
        if (row.line && row.line->posix.standard == Standard::Locale) {
            EXPECT_FALSE(row_matters(c, row, {})) << row.line->run_order;
        }
    }
}

TEST(Findings, CrlfComparesEqualToLfWithANote)
{
    std::string text = test_support::fixture("libraries/glibc-x86_64.txt"), dos;
    for (char ch : text)
        dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    Transcript windows = split_transcript(dos);
    windows.name = "windows";
    Comparison c = compare_transcripts({library("glibc-x86_64"), windows});
    EXPECT_EQ(c.differing_rows(), 0u);
    EXPECT_EQ(c.violations(), 0u);
    ASSERT_EQ(c.notes.size(), 1u);
    EXPECT_NE(c.notes[0].find("windows: lines end in CRLF"), std::string::npos) << c.notes[0];
}

TEST(Findings, AMissingTwinLineLandsOnItsOwnRow)
{
    // Rows 272 and 273 are the two "d    =:" calls; rows 337 to 339 the three "%2d" scans.
    for (int missing : {272, 273, 337, 338, 339}) {
        Transcript cut = library("glibc-x86_64");
        cut.name = "cut";
        cut.lines.erase(cut.lines.begin() + (missing - 1));
        Comparison c = compare_transcripts({library("glibc-x86_64"), cut});
        EXPECT_EQ(c.differing_rows(), 1u) << "without row " << missing;
        EXPECT_EQ(c.table_row(missing)->cells.size(), 1u) << "row " << missing << " should be the empty one";
        EXPECT_EQ(c.violations(), 1u) << "only the missing fixed line violates, without row " << missing;
        EXPECT_TRUE(c.warnings.empty()) << c.warnings.front();
    }
}

TEST(Findings, InputsThatAreNotTranscriptsOrStopShortAreWarnedAbout)
{
    Transcript cut = library("glibc-x86_64");
    cut.name = "cut";
    cut.lines.resize(300);
    Transcript prose = test_support::named("prose", {"Dear reader,", "this is no transcript.", "atoi=0"});
    Comparison c = compare_transcripts({library("glibc-x86_64"), cut, prose});
    ASSERT_EQ(c.warnings.size(), 2u);
    EXPECT_NE(c.warnings[0].find("cut: stops before row 301"), std::string::npos) << c.warnings[0];
    EXPECT_NE(c.warnings[1].find("prose: most lines (2 of 3)"), std::string::npos) << c.warnings[1];
}

TEST(Findings, TwoColumnsOfOneNameAreRefused)
{
    EXPECT_THROW(compare_transcripts({library("musl-x86_64"), library("musl-x86_64")}), InputError);
}

}  // namespace

namespace {

TEST(Findings, ACodeWrittenTwiceIsWarnedAboutAndMarkedInTheGrid)
{
    Transcript twice = library("glibc-x86_64");
    twice.name = "twice";
    twice.lines.insert(twice.lines.begin() + 66, "i=41 isdigit=0 iscntrl=0 isprint=0");
    Comparison c = compare_transcripts({library("glibc-x86_64"), twice});
    ASSERT_EQ(c.repeats.size(), 1u);
    EXPECT_EQ(c.repeats[0].run_order, 66);
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].find("twice: row 66 ('i=41') written twice, at lines 66 and 67"), std::string::npos)
        << c.warnings[0];
    std::ostringstream html;
    render_html(html, c, {});
    EXPECT_NE(html.str().find("<td class=\"t1 conflict\" data-code=\"41\" data-value=\"true\" "
                              "title=\"0x41: true; written again at line 67: false\">"),
              std::string::npos);
}

}  // namespace

namespace {

// Like diff, which reports the second copy as 350 added lines and nothing else.
TEST(Findings, ATranscriptWrittenTwiceKeepsItsFirstCopyOnTheTable)
{
    Transcript twice = library("glibc-x86_64");
    twice.name = "twice";
    const std::vector<std::string> once = twice.lines;
    twice.lines.insert(twice.lines.end(), once.begin(), once.end());
    Comparison c = compare_transcripts({library("glibc-x86_64"), twice});
    EXPECT_EQ(c.differing_rows(), 350u);
    for (const Row& row : c.rows)
        if (row.line) {
            ASSERT_EQ(row.cells.size(), 2u) << row.line->run_order;
            EXPECT_EQ(row.cells[1].second, static_cast<std::uint32_t>(row.line->run_order - 1)) << row.line->run_order;
        }

    // With a line missing early in the first copy, the longest match takes it from the second
    // copy: 349 differing rows, as diff counts 349 added lines.
    twice.lines.erase(twice.lines.begin() + 3);
    EXPECT_EQ(compare_transcripts({library("glibc-x86_64"), twice}).differing_rows(), 349u);
}

}  // namespace
