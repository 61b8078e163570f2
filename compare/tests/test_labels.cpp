// Tests of recognising the probe's line shapes and extracting labels and results.
#include "labels.h"
#include "test_support.h"
#include "transcript.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace libc_compare;

namespace {

struct LabelCase {
    std::string line;
    Group group;
    std::string label;
    std::string result;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << '"' << c.line.substr(0, 40) << '"'; }

class ClassifyLine : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ClassifyLine, FindsGroupLabelAndResult)
{
    const LabelCase& c = GetParam();
    LineShape shape = classify_line(c.line);
    EXPECT_EQ(group_name(shape.group), std::string(group_name(c.group)));
    EXPECT_EQ(shape.label, c.label);
    EXPECT_EQ(shape.result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    ProbeLines, ClassifyLine,
    ::testing::Values(
        LabelCase{"i= 0 isdigit=0 iscntrl=2 isprint=0", Group::Classification, "i= 0", "isdigit=0 iscntrl=2 isprint=0"},
        LabelCase{"i=30 isdigit=2048 iscntrl=0 isprint=16384", Group::Classification, "i=30",
                  "isdigit=2048 iscntrl=0 isprint=16384"},
        LabelCase{"atoi=0", Group::Parse, "atoi=", "0"},
        LabelCase{"0.0s   ::", Group::StringConversions, "0.0s   :", ""},
        LabelCase{"10s    :hello, world:", Group::StringConversions, "10s    :", "hello, world"},
        LabelCase{"-5.10s:hello, wor:", Group::StringConversions, "-5.10s:", "hello, wor"},
        LabelCase{"15.10s :     hello, wor:", Group::StringConversions, "15.10s :", "     hello, wor"},
        LabelCase{"d    =:1945:", Group::IntegerConversions, "d    =:", "1945"},
        LabelCase{"-010d =:1945      :", Group::IntegerConversions, "-010d =:", "1945      "},
        LabelCase{" .10d=:-0000001945:", Group::IntegerConversions, " .10d=:", "-0000001945"},
        LabelCase{"+10% =:%:", Group::IntegerConversions, "+10% =:", "%"},
        LabelCase{"#x    =:0xfffff867:", Group::IntegerConversions, "#x    =:", "0xfffff867"},
        LabelCase{"x=%d s=x=123xyz n=1 i=123", Group::Scans, "x=%d", "s=x=123xyz n=1 i=123"},
        LabelCase{" x=%d s= x = 123xyz n=0 i=123", Group::Scans, " x=%d", "s= x = 123xyz n=0 i=123"},
        LabelCase{"%2s s=     123xyz     n=1 t=12", Group::Scans, "%2s", "s=     123xyz     n=1 t=12"},
        LabelCase{"%c s=     0x123xyz   n=1 c= ", Group::Scans, "%c", "s=     0x123xyz   n=1 c= "},
        LabelCase{"----------bug fix for Version 22-------------", Group::Radix,
                  "----------bug fix for Version 22-------------", ""},
        LabelCase{"scanf %x 80, print %x = 80", Group::Radix, "scanf %x 80, print %x", "80"},
        LabelCase{"print %d 128 = 128", Group::Radix, "print %d 128", "128"}));

// Damaged and foreign lines: a recognisable label still counts, anything
// else is its own label.
INSTANTIATE_TEST_SUITE_P(
    OddLines, ClassifyLine,
    ::testing::Values(LabelCase{"d    =:19", Group::IntegerConversions, "d    =:", "19"},  // truncated
                      LabelCase{"10s    :hello", Group::StringConversions, "10s    :", "hello"},
                      LabelCase{"i=3", Group::Other, "i=3", "i=3"},
                      LabelCase{"i=zz isdigit=0", Group::Other, "i=zz isdigit=0", "i=zz isdigit=0"},
                      LabelCase{"atoi=", Group::Parse, "atoi=", ""},
                      LabelCase{"", Group::Other, "", ""},
                      LabelCase{"hello: world:", Group::Other, "hello: world:", "hello: world:"},
                      LabelCase{"Segmentation fault", Group::Other, "Segmentation fault", "Segmentation fault"},
                      LabelCase{"%d s=", Group::Scans, "%d", "s="},
                      LabelCase{"not a %d s= scan", Group::Other, "not a %d s= scan", "not a %d s= scan"},
                      LabelCase{"print %d 128", Group::Radix, "print %d 128", ""},
                      LabelCase{"d    =:1945:\r", Group::IntegerConversions, "d    =:", "1945:\r"}));

TEST(ClassifyLine, EveryGlibcLineFallsInItsProbeGroup)
{
    Transcript t = read_transcript(test_support::fixture_path("glibc.txt"));
    std::map<Group, int> counts;
    for (std::string_view line : t.lines)
        ++counts[classify_line(line).group];
    EXPECT_EQ(counts[Group::Classification], 256);
    EXPECT_EQ(counts[Group::Parse], 1);
    EXPECT_EQ(counts[Group::StringConversions], 14);
    EXPECT_EQ(counts[Group::IntegerConversions], 56);
    EXPECT_EQ(counts[Group::Scans], 16);
    EXPECT_EQ(counts[Group::Radix], 7);
    EXPECT_EQ(counts[Group::Other], 0);
}

TEST(ClassifyLine, BothCallsOfAnIntegerRowShareTheLabel)
{
    EXPECT_EQ(classify_line("05d  =:01945:").label, classify_line("05d  =:-1945:").label);
    EXPECT_NE(classify_line("05d  =:01945:").label, classify_line("06d  =:001945:").label);
}

// The label trie is generated with each table: every row's label, as a line of its own and with its
// separator and a result after it, is found whole, with the row's group; a byte less of a label that is
// no other row's finds another label or none, and a byte changed within it a label before that byte.
TEST(ClassifyLine, EveryLabelOfBothTablesIsFoundWithItsGroup)
{
    for (Probe probe : {Probe::First, Probe::Extended}) {
        const std::vector<LineRow>& table = line_table(probe);
        std::set<std::string> labels;
        for (const LineRow& row : table)
            labels.emplace(row.label);
        for (const LineRow& row : table) {
            const LineShape alone = classify_line(row.label, probe);
            EXPECT_EQ(alone.label, row.label) << row.run_order;
            EXPECT_EQ(alone.group, row.group) << row.run_order;
            const std::string separated = std::string(row.label) + (row.separator == Separator::Arrow ? " => 7" : " 7");
            const LineShape shape = classify_line(separated, probe);
            EXPECT_EQ(shape.label, row.label) << row.run_order;
            EXPECT_EQ(result_after_label(separated, row.label.size(), probe), shape.result) << row.run_order;
            const std::string shorter(row.label.substr(0, row.label.size() - 1));
            if (!labels.count(shorter)) {
                EXPECT_NE(classify_line(shorter, probe).label, row.label) << row.run_order;
            }
            // A byte changed within the label: the line strays from the trie there.
            std::string changed(row.label);
            changed[changed.size() / 2] = '\x01';
            const LineShape strayed = classify_line(changed, probe);
            EXPECT_TRUE(strayed.group == Group::Other || strayed.label.size() <= changed.size() / 2) << row.run_order;
        }
    }
}

// Placement takes a line's label id from the trie: each table's label ids are its distinct labels numbered
// in the order they first appear, and a line finds the id of the label it starts with; a line that starts
// with no label has none.
TEST(ClassifyLine, LabelIdsNumberEachTablesLabelsInTheOrderTheyFirstAppear)
{
    for (Probe probe : {Probe::First, Probe::Extended}) {
        std::map<std::string_view, std::uint32_t> first_ids;
        for (const LineRow& row : line_table(probe)) {
            const auto [known, fresh] = first_ids.emplace(row.label, static_cast<std::uint32_t>(first_ids.size()));
            EXPECT_EQ(row.label_id, known->second) << row.run_order << (fresh ? " (first)" : " (again)");
            const std::string separated = std::string(row.label) + (row.separator == Separator::Arrow ? " => 7" : " 7");
            EXPECT_EQ(classify_line(row.label, probe).label_id, row.label_id) << row.run_order;
            EXPECT_EQ(classify_line(separated, probe).label_id, row.label_id) << row.run_order;
        }
        EXPECT_EQ(classify_line("no label of either table", probe).label_id, kNoTableLabel);
        EXPECT_EQ(classify_line("", probe).label_id, kNoTableLabel);
    }
}

}  // namespace
