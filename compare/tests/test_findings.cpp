// Tests of the findings on the seven libraries' real transcripts (compare/samples/libraries).
#include "compare_transcripts.h"
#include "comparison.h"
#include "render.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <set>

using namespace libc_compare;

namespace {

const char* const kLibraries[] = {"glibc-x86_64", "glibc-i386", "musl-x86_64", "dietlibc-x86_64",
                                  "llvmlibc-x86_64", "newlib-arm", "picolibc-arm"};

Transcript library(const std::string& name)
{
    Transcript t = split_transcript(test_support::sample("libraries/" + name + ".txt"));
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
    std::string text = test_support::sample("libraries/glibc-x86_64.txt"), dos;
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
        std::vector<std::string> lines = line_strings(cut);
        lines.erase(lines.begin() + (missing - 1));
        set_lines(cut, lines);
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
    std::vector<std::string> lines = line_strings(cut);
    lines.resize(300);
    set_lines(cut, lines);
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
    std::vector<std::string> lines = line_strings(twice);
    lines.insert(lines.begin() + 66, "i=41 isdigit=0 iscntrl=0 isprint=0");
    set_lines(twice, lines);
    Comparison c = compare_transcripts({library("glibc-x86_64"), twice});
    ASSERT_EQ(c.repeats.size(), 1u);
    EXPECT_EQ(c.repeats[0].run_order, 66);
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].find("twice: row 66 ('i=41') written twice, at lines 66 and 67"), std::string::npos)
        << c.warnings[0];
    std::ostringstream html;
    render_html(html, c, {});
    EXPECT_NE(html.str().find("<td class=\"t1 conflict\" data-code=41 data-value=true "
                              "title=\"0x41: true; written again at line 67: false\">"),
              std::string::npos);
}

}  // namespace

namespace {

// A code written three times is one repeat, its last line the one the grid shows: the repeats stay a
// few per library however often an input repeats its rows.
TEST(Findings, ACodeWrittenThreeTimesIsOneRepeatOfItsLastLine)
{
    Transcript thrice = library("glibc-x86_64");
    thrice.name = "thrice";
    std::vector<std::string> lines = line_strings(thrice);
    lines.insert(lines.begin() + 66, "i=41 isdigit=0 iscntrl=0 isprint=0");
    lines.insert(lines.begin() + 67, "i=41 isdigit=0 iscntrl=0 isprint=1");
    set_lines(thrice, lines);
    Comparison c = compare_transcripts({library("glibc-x86_64"), thrice});
    ASSERT_EQ(c.repeats.size(), 1u);
    EXPECT_EQ(c.repeats[0].run_order, 66);
    EXPECT_EQ(c.repeats[0].placed_line, 65u);
    EXPECT_EQ(c.repeats[0].extra_line, 67u);
    ASSERT_EQ(c.warnings.size(), 2u);
}

// Like diff, which reports the second copy as 350 added lines and nothing else.
TEST(Findings, ATranscriptWrittenTwiceKeepsItsFirstCopyOnTheTable)
{
    Transcript twice = library("glibc-x86_64");
    twice.name = "twice";
    std::vector<std::string> lines = line_strings(twice);
    const std::vector<std::string> once = lines;
    lines.insert(lines.end(), once.begin(), once.end());
    set_lines(twice, lines);
    Comparison c = compare_transcripts({library("glibc-x86_64"), twice});
    EXPECT_EQ(c.differing_rows(), 350u);
    for (const Row& row : c.rows)
        if (row.line) {
            ASSERT_EQ(row.cells.size(), 2u) << row.line->run_order;
            EXPECT_EQ(row.cells.line_of(1), static_cast<std::uint32_t>(row.line->run_order - 1)) << row.line->run_order;
        }

    // With a line missing early in the first copy, the longest match takes it from the second
    // copy: 349 differing rows, as diff counts 349 added lines.
    lines.erase(lines.begin() + 3);
    set_lines(twice, lines);
    EXPECT_EQ(compare_transcripts({library("glibc-x86_64"), twice}).differing_rows(), 349u);
}

}  // namespace

namespace {

// Rows that share a label ("twins": 301 and 302 are "10d  =:" of 1945 and of -1945) take the
// line whose text matches their call, edited into a real transcript.
using Lines = std::vector<std::string>;

Lines without(Lines lines, int run_order)
{
    lines.erase(lines.begin() + (run_order - 1));
    return lines;
}

// The line at 1-based `line` written `extra` more times right after it.
Lines repeated(Lines lines, int line, int extra)
{
    const std::string copy = lines[static_cast<std::size_t>(line - 1)];
    lines.insert(lines.begin() + line, static_cast<std::size_t>(extra), copy);
    return lines;
}

// The 1-based line number of library k's line in a table row, or 0 where it wrote none.
std::uint32_t line_on_row(const Comparison& c, int run_order, std::size_t k)
{
    const Row* row = c.table_row(run_order);
    if (!row)
        return 0;
    for (auto [library, line] : row->cells)
        if (library == k)
            return line + 1;
    return 0;
}

TEST(Findings, ATwinRowTakesTheLineThatMatchesItsCallAndRepeatsAreNamedByTheirOwnRow)
{
    const Lines glibc = line_strings(library("glibc-x86_64"));
    const std::string ten = "('10d  =:') written twice, at lines 301 and ";
    const std::string minus = "[10d  =:     -1945:]";
    struct Case {
        const char* what;
        Lines lines;
        std::vector<std::pair<int, std::uint32_t>> rows;  // run order, 1-based line (0: none)
        std::vector<std::string> warnings;
    };
    Lines moved = without(glibc, 302);
    moved.push_back(glibc[301]);
    Lines swapped = glibc;
    std::swap(swapped[300], swapped[301]);
    Lines first_twice = glibc;
    first_twice[301] = glibc[300];  // a library that writes 1945 for -1945
    const Case cases[] = {
        {"without row 301, row 302 twice", repeated(without(glibc, 301), 301, 1), {{301, 0}, {302, 301}, {303, 303}},
         {"edited: row 302 " + ten + "302: " + minus + " and " + minus}},
        {"without row 301, row 302 three times", repeated(without(glibc, 301), 301, 2),
         {{301, 0}, {302, 301}, {303, 304}},
         {"edited: row 302 " + ten + "302: " + minus + " and " + minus,
          "edited: row 302 " + ten + "303: " + minus + " and " + minus}},
        {"without row 272, row 273 twice", repeated(without(glibc, 272), 272, 1), {{272, 0}, {273, 272}, {274, 274}},
         {"edited: row 273 ('d    =:') written twice, at lines 272 and 273: [d    =:-1945:] and [d    =:-1945:]"}},
        {"of three %2d scans, without the first, the second twice", repeated(without(glibc, 337), 337, 1),
         {{337, 0}, {338, 337}, {339, 339}},
         {"edited: row 338 ('%2d') written twice, at lines 337 and 338: [" + glibc[337] + "] and [" + glibc[337] +
          "]"}},
        // Out of place rather than repeated: it matches the twin left empty.
        {"row 302's line moved to the end", moved, {{301, 301}, {302, 0}, {350, 349}}, {}},
        // A library's wrong answers stay on their own rows.
        {"row 302 answered as row 301", first_twice, {{301, 301}, {302, 302}}, {}},
        {"rows 301 and 302 swapped", swapped, {{301, 301}, {302, 302}}, {}},
    };
    for (const Case& test : cases) {
        Comparison c = compare_transcripts({library("glibc-x86_64"), test_support::named("edited", test.lines)});
        for (auto [run_order, line] : test.rows)
            EXPECT_EQ(line_on_row(c, run_order, 1), line) << test.what << ": row " << run_order;
        EXPECT_EQ(c.warnings, test.warnings) << test.what;
    }
}

// Fisher-Yates on mt19937's own output, which is the same on every platform (std::shuffle's
// use of it is not).
Lines shuffled(Lines lines, std::vector<int>& run_order_of_line)
{
    std::mt19937 random(15);
    run_order_of_line.resize(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        run_order_of_line[k] = static_cast<int>(k) + 1;
    for (std::size_t k = lines.size() - 1; k > 0; --k) {
        const std::size_t other = random() % (k + 1);
        std::swap(lines[k], lines[other]);
        std::swap(run_order_of_line[k], run_order_of_line[other]);
    }
    return lines;
}

TEST(Findings, ReorderedTranscriptsAreWarnedAboutAsOutOfOrder)
{
    const Lines glibc = line_strings(library("glibc-x86_64"));
    const std::string prefix = "edited: most lines are the probe's but out of order: ";

    // Reversed: only the three %2d scans, one label, stay matched in order.
    Lines reversed(glibc.rbegin(), glibc.rend());
    // Shuffled: the count is what the alignment left off the table, the first line the first of those.
    std::vector<int> run_order_of_line;
    Lines mixed = shuffled(glibc, run_order_of_line);
    Comparison shuffled_c = compare_transcripts({library("glibc-x86_64"), test_support::named("edited", mixed)});
    std::size_t on_table = 0;
    for (const Row& row : shuffled_c.rows)
        on_table += row.line && row.cells.size() == 2;
    std::size_t first_off = 0;
    while (first_off < mixed.size() && shuffled_c.table_row(run_order_of_line[first_off]) &&
           line_on_row(shuffled_c, run_order_of_line[first_off], 1) == first_off + 1)
        ++first_off;
    ASSERT_LT(on_table, 175u) << "the shuffle leaves most lines in order";
    const LineRow& first_row = line_table()[static_cast<std::size_t>(run_order_of_line[first_off] - 1)];
    // With more unrelated lines than the probe's, it is no transcript, as before.
    Lines padded = reversed;
    padded.insert(padded.end(), 700, "no line of the probe");

    struct Case {
        const char* what;
        Lines lines;
        std::string warning;
    };
    const Case cases[] = {
        {"reversed", reversed,
         prefix + "347 of 350 lines are out of place; the first, line 1, belongs on row 350 ('print %d 128')"},
        {"shuffled", mixed,
         prefix + std::to_string(350 - on_table) + " of 350 lines are out of place; the first, line " +
             std::to_string(first_off + 1) + ", belongs on row " + std::to_string(first_row.run_order) + " ('" +
             std::string(first_row.label) + "')"},
        {"reversed among unrelated lines", padded,
         "edited: most lines (1047 of 1050) are not lines of the probe's transcript"},
    };
    for (const Case& test : cases) {
        Comparison c = compare_transcripts({library("glibc-x86_64"), test_support::named("edited", test.lines)});
        EXPECT_EQ(c.warnings, std::vector<std::string>{test.warning}) << test.what;
    }
}

}  // namespace
