// Tests of the subsequence matcher and the progressive alignment of several inputs.
#include "align.h"
#include "test_support.h"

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

// The same length in linear memory, for inputs of thousands.
std::size_t lcs_length_by_rows(const Seq& a, const Seq& b)
{
    std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            next[j] = a[i - 1] == b[j - 1] ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
        std::swap(row, next);
    }
    return row[b.size()];
}

// Lines of a and b that GNU diff reports as deleted or inserted when each
// label is written as one line.
std::size_t diff_changed_lines(const Seq& a, const Seq& b)
{
    test_support::TempDir dir;
    auto as_text = [](const Seq& s) {
        std::string text;
        for (LabelId x : s)
            text += "L" + std::to_string(x) + "\n";
        return text;
    };
    test_support::CommandResult r =
        test_support::run_command({"/usr/bin/diff", dir.write("a", as_text(a)), dir.write("b", as_text(b))});
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
    std::size_t changed = 0;
    for (std::size_t pos = 0; pos < r.out.size();) {
        std::size_t end = r.out.find('\n', pos);
        if (r.out[pos] == '<' || r.out[pos] == '>')
            ++changed;
        pos = end == std::string::npos ? r.out.size() : end + 1;
    }
    return changed;
}

std::size_t unmatched(const Seq& a, const Seq& b, const Pairs& pairs)
{
    return a.size() + b.size() - 2 * pairs.size();
}

// `copies` runs of the labels 0..period-1 (as in concatenated transcripts),
// then edited: each label deleted, replaced by another label of the same
// alphabet, or followed by an inserted one, each with probability `rate`.
std::pair<Seq, Seq> repeated_labels_edited(std::size_t copies, LabelId period, double rate, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    Seq a, b;
    for (std::size_t c = 0; c < copies; ++c)
        for (LabelId k = 0; k < period; ++k)
            a.push_back(k);
    for (LabelId x : a) {
        double roll = chance(rng);
        if (roll < rate)
            continue;
        b.push_back(roll < 2 * rate ? static_cast<LabelId>(rng() % period) : x);
        if (roll > 1 - rate)
            b.push_back(static_cast<LabelId>(rng() % period));
    }
    return {a, b};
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
        MatchCase{"swap_keeps_one", {1, 2}, {2, 1}, {{1, 0}}},
        MatchCase{"one_side_only_labels_are_skipped", {1, 7, 2, 8, 3}, {1, 9, 2, 3}, {{0, 0}, {2, 2}, {4, 3}}},
        MatchCase{"common_ends_around_a_change", {1, 2, 3, 4, 5}, {1, 2, 9, 4, 5}, {{0, 0}, {1, 1}, {3, 3}, {4, 4}}},
        MatchCase{"longer_run_wins_over_earlier_one", {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1}, {{3, 0}, {4, 1}, {5, 2}}},
        MatchCase{"repeated_label_against_fewer", {5, 5, 5}, {5, 5}, {{0, 0}, {1, 1}}},
        MatchCase{"single_common_label_in_the_middle", {1, 2, 3}, {4, 2, 5}, {{1, 1}}},
        MatchCase{"block_moved_keeps_the_longer_side", {1, 2, 3, 4, 5, 6, 7}, {5, 6, 7, 1, 2, 3, 4},
                  {{0, 3}, {1, 4}, {2, 5}, {3, 6}}}),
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

TEST(CommonSubsequence, LengthIsOptimalOnLongerRandomInputsWithFewEdits)
{
    // Few edits between long inputs: the regime of real transcripts.
    std::mt19937 rng(17);
    for (int round = 0; round < 60; ++round) {
        Seq a(100 + rng() % 300);
        const unsigned alphabet = 2 + rng() % 60;
        for (auto& x : a) x = rng() % alphabet;
        Seq b;
        for (LabelId x : a) {
            unsigned roll = rng() % 20;
            if (roll == 0) continue;
            b.push_back(roll == 1 ? rng() % alphabet : x);
            if (roll == 2) b.push_back(rng() % (alphabet + 5));
        }
        Pairs pairs = common_subsequence(a, b);
        expect_valid_matching(a, b, pairs);
        EXPECT_EQ(pairs.size(), reference_lcs_length(a, b)) << "round " << round;
    }
}

TEST(CommonSubsequence, BoundedSearchIsExactUpToTwiceTheBoundAndValidBeyond)
{
    // Tiny cost bounds force the settle-for-the-best-point path.
    std::mt19937 rng(23);
    std::size_t settled = 0;
    for (std::size_t bound : {1, 2, 3, 8}) {
        for (int round = 0; round < 150; ++round) {
            Seq a(rng() % 60), b;
            const unsigned alphabet = 1 + rng() % 8;
            for (auto& x : a) x = rng() % alphabet;
            for (LabelId x : a)  // a few edits or many, so both regimes occur
                if (rng() % 8 >= static_cast<unsigned>(round % 8))
                    b.push_back(rng() % 3 == 0 ? rng() % alphabet : x);
            Pairs pairs = common_subsequence(a, b, bound);
            expect_valid_matching(a, b, pairs);
            const std::size_t best = reference_lcs_length(a, b);
            const std::size_t distance = a.size() + b.size() - 2 * best;
            if (distance <= 2 * bound)
                EXPECT_EQ(pairs.size(), best) << "bound " << bound << " round " << round;
            else
                EXPECT_LE(pairs.size(), best);
            settled += pairs.size() < best;
        }
    }
    EXPECT_GT(settled, 0u) << "the bounded path was never taken";
}

TEST(CommonSubsequence, ThousandsOfLinesWithRepeatedLabelsAlignAsWellAsDiff)
{
    // Ten runs of 350 labels, about a fifth of them edited: beyond what the
    // old exact table held, with no unique label to anchor on.
    struct Case {
        std::size_t copies;
        double rate;
        unsigned seed;
    };
    for (const Case& c : {Case{10, 0.1, 1}, Case{10, 0.2, 2}, Case{12, 0.05, 3}, Case{10, 0.3, 4}}) {
        auto [a, b] = repeated_labels_edited(c.copies, 350, c.rate, c.seed);
        Pairs pairs = common_subsequence(a, b);
        expect_valid_matching(a, b, pairs);
        EXPECT_EQ(pairs.size(), lcs_length_by_rows(a, b)) << "seed " << c.seed;
        EXPECT_LE(unmatched(a, b, pairs), diff_changed_lines(a, b)) << "seed " << c.seed;
    }
}

TEST(CommonSubsequence, LabelIdsFarBeyondTheLinesMatchOptimallyCallAfterCall)
{
    // Ids in the thousands beside a few lines (as when many inputs' stray lines were numbered first),
    // in the millions, and near the top: the table of sides kept between calls, and the hash map past
    // it, one call after another, each call's labels unlike the last's.
    std::mt19937 rng(29);
    const LabelId bases[] = {0, 6000, 900000, 3000000, 4000000000u};
    for (int round = 0; round < 400; ++round) {
        const LabelId base = bases[round % 5] + static_cast<LabelId>(rng() % 1000);
        Seq a(rng() % 30), b(rng() % 30);
        const unsigned alphabet = 1 + rng() % 8;
        for (auto& x : a) x = base + rng() % alphabet;
        for (auto& x : b) x = base + rng() % alphabet;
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

TEST(AlignSequences, ManyOneLineInputsOfDistinctLabelsEachGetTheirOwnRow)
{
    std::vector<Seq> inputs;
    for (LabelId k = 0; k < 300; ++k)
        inputs.push_back({k});
    inputs.push_back({7});  // shares the row of input 7
    AlignedRows rows = align_sequences(inputs);
    expect_alignment_invariants(inputs, rows);
    EXPECT_EQ(rows.size(), 300u);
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

TEST(SparseRow, KeepsItsCellsThroughCopiesAndMovesInPlaceAndOnTheHeap)
{
    // Up to two cells are held in place, more on the heap: every size on either side of the switch,
    // copied, moved and assigned over rows of every other size, keeps its cells in order.
    auto cells_of = [](std::size_t size) {
        SparseRow row;
        for (std::uint32_t k = 0; k < size; ++k)
            row.emplace_back(k, 100 + k);
        return row;
    };
    auto expect_cells = [](const SparseRow& row, std::size_t size, const std::string& what) {
        ASSERT_EQ(row.size(), size) << what;
        for (std::uint32_t k = 0; k < size; ++k)
            EXPECT_EQ(row[k], std::make_pair(k, 100 + k)) << what << ", cell " << k;
        EXPECT_EQ(static_cast<std::size_t>(row.end() - row.begin()), size) << what;
    };
    for (std::size_t size = 0; size <= 6; ++size) {
        const std::string at = "size " + std::to_string(size);
        SparseRow row = cells_of(size);
        expect_cells(row, size, at);
        SparseRow copy(row);
        expect_cells(copy, size, at + ", copied");
        EXPECT_EQ(copy, row) << at;
        copy.emplace_back(50, 50);  // the copy is its own: the original does not change
        expect_cells(row, size, at + ", after its copy grew");
        SparseRow moved(std::move(copy));
        EXPECT_EQ(moved.size(), size + 1) << at;
        EXPECT_EQ(moved.back(), std::make_pair(50u, 50u)) << at;
        for (std::size_t other = 0; other <= 6; ++other) {
            SparseRow target = cells_of(other);
            target = row;
            expect_cells(target, size, at + ", assigned over " + std::to_string(other));
            SparseRow moved_over = cells_of(other);
            SparseRow source = cells_of(size);
            moved_over = std::move(source);
            expect_cells(moved_over, size, at + ", moved over " + std::to_string(other));
        }
        SparseRow reserved = cells_of(size);
        reserved.reserve(size + 5);
        expect_cells(reserved, size, at + ", reserved");
    }
    EXPECT_NE(cells_of(3), cells_of(2));
    EXPECT_EQ((SparseRow{{4, 5}, {6, 7}, {8, 9}}).back(), std::make_pair(8u, 9u));
}

namespace {

// One input alone, two, and three, with lines the others lack and lines all share.
std::vector<std::vector<Seq>> mixed_inputs()
{
    return {
        {{1, 2, 3}},
        {{1, 2, 3}, {2, 3, 4}},
        {{1, 2, 3}, {}, {3, 1}},
        {{}, {5, 5}},
        {{7, 8, 9, 7}, {7, 9, 7}, {8, 9, 10}},
    };
}

}  // namespace

TEST(AlignSparse, OneTwoAndThreeInputsHoldEveryLineOnceInOrder)
{
    // The first input's rows are made by the first merge, not before: one input alone, two, and three,
    // with lines the others lack and lines all share.
    for (const auto& inputs : mixed_inputs()) {
        const SparseRows rows = align_sparse(inputs);
        std::vector<std::vector<std::uint32_t>> lines_of(inputs.size());
        for (const SparseRow& row : rows) {
            ASSERT_FALSE(row.empty());
            const LabelId label = inputs[row.front().first][row.front().second];
            for (std::size_t c = 0; c < row.size(); ++c) {
                const auto [input, line] = row[c];
                if (c > 0) {
                    EXPECT_LT(row[c - 1].first, input);
                }
                EXPECT_EQ(inputs[input][line], label);
                lines_of[input].push_back(line);
            }
        }
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            std::vector<std::uint32_t> every(inputs[k].size());
            for (std::uint32_t line = 0; line < every.size(); ++line)
                every[line] = line;
            EXPECT_EQ(lines_of[k], every) << "input " << k << " of " << inputs.size();
        }
    }
    // Two equal inputs share every row.
    EXPECT_EQ(align_sparse({{1, 2, 3}, {1, 2, 3}}).size(), 3u);
}

// On runs of label ids held elsewhere, the rows are the same as on whole sequences, and each row's
// label comes with it: its lines' label, whichever input the row starts with.
TEST(AlignSparse, RunsHeldElsewhereGiveTheSameRowsAndEachRowsLabel)
{
    std::vector<std::vector<Seq>> cases = mixed_inputs();
    cases.push_back({{4, 4, 4}, {9}, {4, 9, 4}, {6, 4}});
    for (const auto& inputs : cases) {
        const std::string shown = ::testing::PrintToString(inputs);
        // Each input a run in the middle of a longer sequence, so that the first index is not 0.
        std::vector<Seq> held(inputs.size());
        std::vector<LabelSpan> spans;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            held[k] = {99, 98};
            held[k].insert(held[k].end(), inputs[k].begin(), inputs[k].end());
            held[k].push_back(97);
        }
        for (std::size_t k = 0; k < inputs.size(); ++k)
            spans.push_back({held[k].data() + 2, inputs[k].size()});
        std::vector<LabelId> labels{12345};  // replaced, not appended to
        const SparseRows rows = align_sparse(spans, labels);
        EXPECT_EQ(rows, align_sparse(inputs)) << shown;
        ASSERT_EQ(labels.size(), rows.size()) << shown;
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (const auto& [input, line] : rows[r])
                EXPECT_EQ(labels[r], inputs[input][line]) << shown << " row " << r;
    }
}
