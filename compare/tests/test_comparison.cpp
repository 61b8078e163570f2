// Tests of comparing real and edited transcripts: rows, groups and what differs.
#include "compare_transcripts.h"
#include "column_groups.h"
#include "comparison.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace libc_compare;

namespace {

Transcript glibc()
{
    Transcript t = split_transcript(test_support::fixture("glibc.txt"));
    t.name = "glibc";
    return t;
}

const Row* find_row(const Comparison& c, const std::string& label, int occurrence = 0)
{
    for (const Row& row : c.rows)
        if (row.label == label && occurrence-- == 0)
            return &row;
    return nullptr;
}

TEST(CompareTranscripts, IdenticalTranscriptsAgreeOnEveryRow)
{
    Transcript other = glibc();
    other.name = "other";
    Comparison c = compare_transcripts({glibc(), other});
    EXPECT_EQ(c.rows.size(), 350u);
    EXPECT_EQ(c.differing_rows(), 0u);
}

TEST(CompareTranscripts, EditedFixtureDiffersExactlyWhereItWasEdited)
{
    Transcript variant = split_transcript(test_support::fixture("variant.txt"));
    variant.name = "variant";
    Comparison c = compare_transcripts({glibc(), variant});
    ASSERT_EQ(c.rows.size(), 350u);
    // By truth, the missing integer line and the %c line that stores a NUL; as written, the 33
    // control codes and 10 digits that answer true with other values too.
    EXPECT_EQ(c.differing_rows(), 2u);
    EXPECT_EQ(compare_transcripts({glibc(), variant}, {Mode::Raw}).differing_rows(), 45u);
    const Row* percent = find_row(c, "+10% =:");
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->group, Group::IntegerConversions);
    EXPECT_TRUE(percent->differs);
    EXPECT_EQ(test_support::value_of(c, *percent, 0), std::optional<std::string>("+10% =:%:"));
    EXPECT_EQ(test_support::value_of(c, *percent, 1), std::nullopt);
    // The scan right after the missing line still pairs with its own kind.
    const Row* scan = find_row(c, "x=%d");
    ASSERT_NE(scan, nullptr);
    EXPECT_FALSE(scan->differs);
    const Row* c_scan = find_row(c, "%c");
    ASSERT_NE(c_scan, nullptr);
    EXPECT_TRUE(c_scan->differs);
    EXPECT_EQ(test_support::value_of(c, *c_scan, 1)->back(), '\0');
    EXPECT_FALSE(find_row(c, "%c", 1)->differs);
}

TEST(CompareTranscripts, SecondCallOfARowDiffersAlone)
{
    Transcript other = glibc();
    std::vector<std::string> lines = line_strings(other);
    for (std::string& line : lines)
        if (line == "05d  =:-1945:")
            line = "05d  =:-01945:";
    set_lines(other, lines);
    other.name = "other";
    Comparison c = compare_transcripts({glibc(), other});
    EXPECT_EQ(c.differing_rows(), 1u);
    EXPECT_FALSE(find_row(c, "05d  =:", 0)->differs);
    EXPECT_TRUE(find_row(c, "05d  =:", 1)->differs);
}

TEST(CompareTranscripts, StrayLinesStayAsTheirOwnRowsInOrder)
{
    Comparison c = compare_transcripts({test_support::named("a", {"atoi=0", "d    =:1945:"}),
                                        test_support::named("b", {"warning: odd", "atoi=0", "d    =:1945:", "atoi=0"})});
    // The stray first line, the table's atoi and first d rows, the second atoi as a stray.
    ASSERT_EQ(c.rows.size(), 4u);
    EXPECT_EQ(c.rows[0].group, Group::Other);
    EXPECT_EQ(c.rows[0].line, nullptr);
    EXPECT_EQ(test_support::value_of(c, c.rows[0], 0), std::nullopt);
    EXPECT_EQ(c.rows[1].label, "atoi=");
    EXPECT_EQ(c.rows[1].line->run_order, 257);
    EXPECT_FALSE(c.rows[1].differs);
    const Row& last = c.rows.back();
    EXPECT_EQ(last.line, nullptr);
    EXPECT_EQ(test_support::value_of(c, last, 1), std::optional<std::string>("atoi=0"));
    EXPECT_TRUE(last.differs);
}

TEST(CompareTranscripts, AStrayLineEqualToALabelDoesNotJoinThatRow)
{
    // "atoi" alone is a line of unknown shape, not the parse probe.
    Comparison c = compare_transcripts({test_support::named("a", {"atoi=0"}), test_support::named("b", {"atoi"})});
    EXPECT_EQ(c.rows.size(), 2u);
}

TEST(CompareTranscripts, ThreeLibrariesEachMissingADifferentLine)
{
    Transcript a = glibc(), b = glibc(), c3 = glibc();
    for (auto [t, at] : {std::pair<Transcript*, std::size_t>{&a, 10}, {&b, 300}, {&c3, c3.lines.size() - 1}}) {
        std::vector<std::string> lines = line_strings(*t);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        set_lines(*t, lines);
    }
    a.name = "a";
    b.name = "b";
    c3.name = "c";
    Comparison c = compare_transcripts({a, b, c3});
    EXPECT_EQ(c.rows.size(), 350u);
    EXPECT_EQ(c.differing_rows(), 3u);
    EXPECT_EQ(c.library(0) + c.library(1) + c.library(2), "abc");
}

TEST(CompareTranscripts, TruncatedTranscriptLosesOnlyItsTail)
{
    Transcript cut = split_transcript(test_support::fixture("glibc.txt").substr(0, 5000));
    cut.name = "cut";
    Comparison c = compare_transcripts({glibc(), cut});
    EXPECT_FALSE(cut.ends_with_newline);
    EXPECT_EQ(c.rows.size(), 350u);  // the cut line still has its label
    std::size_t present = 0;
    for (const Row& row : c.rows)
        present += test_support::value_of(c, row, 1) ? 1 : 0;
    EXPECT_EQ(present, cut.lines.size());
}

}  // namespace

namespace {

// Each library's line in a row is found whichever libraries before and after it wrote none there:
// none missing, one, runs of them, all but one, every other one.
TEST(CompareTranscripts, EachLibrarysLineIsFoundWhicheverOthersWroteNone)
{
    const std::vector<std::string> patterns = {
        "1111111111111111111111111", "0111111111111111111111111", "1111111111111111111111110",
        "0000000000001000000000000", "1010101010101010101010101", "0101010101010101010101010",
        "1100000000000000000000011", "0000000011111111100000000", "1111111111111000000000000",
        "0000000000000000000000001", "1000000000000000000000000", "1110111011101110111011101",
    };
    for (const std::string& wrote : patterns) {
        std::vector<Transcript> transcripts;
        for (std::size_t k = 0; k < wrote.size(); ++k) {
            std::vector<std::string> lines = {"atoi=0"};
            if (wrote[k] == '1')
                lines.push_back("print %d 128 = " + std::to_string(k));
            transcripts.push_back(test_support::named("lib" + std::to_string(k), lines));
        }
        Comparison c = compare_transcripts(std::move(transcripts));
        const Row* row = find_row(c, "print %d 128");
        ASSERT_NE(row, nullptr) << wrote;
        for (std::size_t k = 0; k < wrote.size(); ++k) {
            const std::optional<std::string_view> value = c.value(*row, k);
            if (wrote[k] == '1') {
                ASSERT_TRUE(value.has_value()) << wrote << " library " << k;
                EXPECT_EQ(*value, "print %d 128 = " + std::to_string(k)) << wrote;
            } else {
                EXPECT_FALSE(value.has_value()) << wrote << " library " << k;
            }
        }
    }
}

}  // namespace

namespace {

Transcript named(const std::string& text, const std::string& name)
{
    Transcript t = split_transcript(text);
    t.name = name;
    return t;
}

}  // namespace

TEST(GroupIdentical, SharesAColumnExactlyWhereTheLinesAreTheSame)
{
    // The grouping hashes each transcript's lines as one run of bytes, a word at a time, and then
    // compares them whole: a byte changed anywhere (in the first word, the last whole word, the bytes
    // after it) keeps a copy apart; line ends alone do not.
    const std::string text = test_support::fixture("glibc.txt");
    ASSERT_GT(text.size(), 100u);
    std::string crlf;
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    Comparison c;
    c.transcripts.push_back(named(text, "lf"));
    c.transcripts.push_back(named(crlf, "crlf"));
    c.transcripts.push_back(named(text.substr(0, text.size() - 1), "no-final-newline"));
    const std::size_t last_word = (text.size() - 1) / 8 * 8 - 3;
    for (std::size_t at : {std::size_t{0}, std::size_t{7}, text.size() / 2, last_word, text.size() - 2}) {
        std::string edited = text;
        edited[at] = edited[at] == 'x' ? 'y' : 'x';
        c.transcripts.push_back(named(edited, "edited at " + std::to_string(at)));
    }
    c.transcripts.push_back(named(crlf, "crlf again"));
    c.annex_f.assign(c.transcripts.size(), false);

    const ColumnGroups g = group_identical(c);
    ASSERT_EQ(g.groups.size(), 7u);
    EXPECT_EQ(g.groups[0].members, (std::vector<std::size_t>{0, 1, 8}));
    EXPECT_EQ(g.groups[0].line_ends_only, (std::vector<std::size_t>{1, 8}));
    for (std::size_t k = 2; k < 8; ++k)
        EXPECT_EQ(g.of(k).members, std::vector<std::size_t>{k}) << c.transcripts[k].name;

    // The same transcripts, one held to Annex F: apart from its copies.
    c.annex_f[1] = true;
    EXPECT_EQ(group_identical(c).groups[0].members, (std::vector<std::size_t>{0, 8}));
}
