// Tests of the subsequence matcher and the progressive alignment of several inputs.
#include "align.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace libc_compare;

namespace {

using Seq = std::vector<LabelId>;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Plain quadratic LCS length, the yardstick for the matcher.
std::size_t reference_lcs_length(const Seq& a, const Seq& b)
{
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

void expect_valid_matching(const Seq& a, const Seq& b, const Pairs& pairs)
{
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        ASSERT_LT(pairs[k].first, a.size());
        ASSERT_LT(pairs[k].second, b.size());
        EXPECT_EQ(a[pairs[k].first], b[pairs[k].second]);
        if (k > 0) {
            EXPECT_LT(pairs[k - 1].first, pairs[k].first);
            EXPECT_LT(pairs[k - 1].second, pairs[k].second);
        }
    }
}

// Every line of every input exactly once, in order; rows hold one label.
void expect_alignment_invariants(const std::vector<Seq>& inputs, const AlignedRows& rows)
{
    std::vector<std::size_t> next(inputs.size(), 0);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), inputs.size());
        std::optional<LabelId> label;
        bool any = false;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            if (row[k] == kNoLine)
                continue;
            any = true;
            ASSERT_EQ(static_cast<std::size_t>(row[k]), next[k]) << "input " << k << " out of order";
            LabelId here = inputs[k][next[k]++];
            if (label) {
                EXPECT_EQ(*label, here);
            }
            label = here;
        }
        EXPECT_TRUE(any) << "empty row";
    }
    for (std::size_t k = 0; k < inputs.size(); ++k)
        EXPECT_EQ(next[k], inputs[k].size()) << "input " << k << " lost lines";
}

struct MatchCase {
    const char* name;
    Seq a, b;
    Pairs expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class CommonSubsequence : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CommonSubsequence, MatchesAsExpected)
{
    const MatchCase& c = GetParam();
    Pairs pairs = common_subsequence(c.a, c.b);
    expect_valid_matching(c.a, c.b, pairs);
    EXPECT_EQ(pairs, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommonSubsequence,
    ::testing::Values(
        MatchCase{"both_empty", {}, {}, {}},
        MatchCase{"one_empty", {1, 2}, {}, {}},
        MatchCase{"equal", {1, 2, 3}, {1, 2, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        MatchCase{"missing_middle_shifts_nothing", {1, 2, 3, 4}, {1, 3, 4}, {{0, 0}, {2, 1}, {3, 2}}},
        MatchCase{"extra_line", {1, 3, 4}, {1, 9, 3, 4}, {{0, 0}, {1, 2}, {2, 3}}},
        MatchCase{"disjoint", {1, 2}, {3, 4}, {}},
        MatchCase{"repeats_align_in_order", {5, 5, 6, 6}, {5, 5, 6, 6}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        MatchCase{"swap_keeps_one", {1, 2}, {2, 1}, {{1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommonSubsequence, LengthIsOptimalOnRandomInputs)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Seq a(rng() % 40), b(rng() % 40);
        const unsigned alphabet = 1 + rng() % 6;
        for (auto& x : a) x = rng() % alphabet;
        for (auto& x : b) x = rng() % alphabet;
        Pairs pairs = common_subsequence(a, b);
        expect_valid_matching(a, b, pairs);
        EXPECT_EQ(pairs.size(), reference_lcs_length(a, b)) << "round " << round;
    }
}

TEST(CommonSubsequence, InputsTooLargeForTheTableStillAlignByUniqueLabels)
{
    // 5000 x 5000 exceeds the exact table; one insertion and one deletion.
    Seq a(5000), b;
    for (LabelId k = 0; k < a.size(); ++k)
        a[k] = k;
    for (LabelId k = 0; k < a.size(); ++k) {
        if (k == 100) continue;
        b.push_back(k);
        if (k == 4000) b.push_back(999999);
    }
    std::reverse(b.begin() + 10, b.begin() + 12);  // keeps both ends from matching trivially
    Pairs pairs = common_subsequence(a, b);
    expect_valid_matching(a, b, pairs);
    EXPECT_EQ(pairs.size(), 4998u);
}

TEST(AlignSequences, InvariantsHoldOnRandomInputs)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<Seq> inputs(1 + rng() % 5);
        for (auto& s : inputs) {
            s.resize(rng() % 30);
            for (auto& x : s) x = rng() % 8;
        }
        expect_alignment_invariants(inputs, align_sequences(inputs));
    }
}

TEST(AlignSequences, EachMissingLineLeavesOneGapAndShiftsNothing)
{
    Seq full;
    for (LabelId k = 0; k < 350; ++k)
        full.push_back(k);
    std::vector<Seq> inputs(3, full);
    inputs[1].erase(inputs[1].begin() + 200);      // one missing line
    inputs[2].insert(inputs[2].begin() + 50, 777);  // one stray line
    AlignedRows rows = align_sequences(inputs);
    expect_alignment_invariants(inputs, rows);
    ASSERT_EQ(rows.size(), 351u);
    std::size_t gaps = 0;
    for (const auto& row : rows)
        gaps += static_cast<std::size_t>(std::count(row.begin(), row.end(), kNoLine));
    EXPECT_EQ(gaps, 3u);  // 199 missing in input 1; the stray line missing in 0 and 1
}

TEST(AlignSequences, RepeatedLabelsAlignInOrderAcrossInputs)
{
    // Label 4 appears twice (two calls of one row) in each input.
    std::vector<Seq> inputs = {{1, 4, 4, 2}, {1, 4, 4, 2}, {1, 4, 4, 2}};
    AlignedRows rows = align_sequences(inputs);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::int32_t line : rows[r])
            EXPECT_EQ(line, static_cast<std::int32_t>(r));
}

TEST(AlignSequences, LaterInputsMatchLinesOnlyAnEarlierOneLacked)
{
    // Input 0 lacks label 3; inputs 1 and 2 both have it and must share its row.
    std::vector<Seq> inputs = {{1, 2, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    AlignedRows rows = align_sequences(inputs);
    expect_alignment_invariants(inputs, rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], (std::vector<std::int32_t>{kNoLine, 2, 2}));
}

}  // namespace
