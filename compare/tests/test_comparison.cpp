// Tests of comparing real and edited transcripts: rows, groups and what differs.
#include "analyses.h"
#include "compare_transcripts.h"
#include "column_groups.h"
#include "comparison.h"
#include "labels.h"
#include "placement.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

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
        if (row.label() == label && occurrence-- == 0)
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
    EXPECT_EQ(c.rows[1].label(), "atoi=");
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

// A stray row's cells, held as pairs or as a line index per library, whichever is smaller, in place or
// on the heap: each library's line is found, the others have none, and copies and moves keep them.
TEST(Cells, StrayRowsFindEachLibrarysLineHoweverTheyAreHeld)
{
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const Pairs cases[] = {
        {},
        {{0, 5}},                                     // one library, in place
        {{1, 70000}},                                 // a line index past 16 bits, library 0 none
        {{0, 1}, {1, 2}},                             // a long pair's row: both libraries
        {{0, 0xfffe}, {1, 0xffff}},                   // 0xffff is a line, not "none"
        {{2, 7}, {3, 8}},                             // libraries 0 and 1 none, as indices per library
        {{3, 9}, {7, 100000}},                        // pairs, on the heap
        {{0, 0}, {5, 1}, {9000, 2}},                  // few libraries of many
        {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}},  // every library of five
    };
    for (const Pairs& pairs : cases) {
        const std::string shown = ::testing::PrintToString(pairs);
        const Cells made = Cells::sparse(pairs);
        Cells copied = made;
        Cells moved = Cells(made);
        Cells assigned;
        assigned = copied;
        const Cells* const held[] = {&made, &copied, &moved, &assigned};
        for (const Cells* cells : held) {
            EXPECT_EQ(cells->size(), pairs.size()) << shown;
            EXPECT_EQ(Pairs(cells->begin(), cells->end()), pairs) << shown;
            std::size_t next = 0;
            for (std::uint32_t k = 0; k < 9003; ++k) {
                const bool wrote = next < pairs.size() && pairs[next].first == k;
                EXPECT_EQ(cells->line_of(k), wrote ? pairs[next].second : Cells::kNoCellLine) << shown << " library " << k;
                next += wrote;
            }
        }
    }
}

// A row of the table owns what judging found, and a row of stray lines holds its label in that place:
// copies and moves keep each, a moved-from table row gives its findings up, and a row of stray lines
// refuses to hold findings rather than lose its label.
TEST(Row, TableRowsKeepTheirJudgementsAndStrayRowsTheirLabelThroughCopiesAndMoves)
{
    const LineRow& atoi = line_table()[256];
    const std::string_view label = "warning: odd";
    Row table_row(atoi);
    table_row.details().judgements = {Judgement::Violates, Judgement::Conforms};
    table_row.cells = Cells::dense({4, 5});
    Row stray(label, Group::Other);
    stray.cells = Cells::sparse(std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 9}});
    EXPECT_EQ(table_row.label(), atoi.label);
    EXPECT_EQ(stray.label(), label);
    EXPECT_TRUE(stray.judgements().empty());
    EXPECT_EQ(stray.judgement(0), Judgement::None);
    EXPECT_THROW(stray.details(), std::logic_error);
    EXPECT_EQ(stray.label(), label);

    Row copied = table_row;
    copied.details().judgements[0] = Judgement::Departs;  // a copy of its own, not shared
    EXPECT_EQ(table_row.judgement(0), Judgement::Violates);
    Row assigned(label, Group::Other);
    assigned = copied;  // a row of stray lines becomes a table row
    EXPECT_EQ(assigned.judgement(0), Judgement::Departs);
    EXPECT_EQ(assigned.label(), atoi.label);

    Row moved = std::move(table_row);
    EXPECT_EQ(moved.judgement(0), Judgement::Violates);
    EXPECT_EQ(moved.judgement(1), Judgement::Conforms);
    EXPECT_EQ(moved.cells.line_of(1), 5u);
    EXPECT_TRUE(table_row.judgements().empty());  // NOLINT(bugprone-use-after-move): given up, not shared
    std::vector<Row> rows;
    rows.push_back(std::move(stray));
    rows.push_back(std::move(moved));
    for (int grow = 0; grow < 100; ++grow)  // moved as the vector grows
        rows.emplace_back(label, Group::Other);
    EXPECT_EQ(rows[0].label(), label);
    EXPECT_EQ(rows[0].cells.line_of(1), 9u);
    EXPECT_EQ(rows[1].label(), atoi.label);
    EXPECT_EQ(rows[1].judgement(0), Judgement::Violates);
    moved = rows[0];  // a table row becomes a row of stray lines: its findings go
    EXPECT_EQ(moved.label(), label);
    EXPECT_TRUE(moved.judgements().empty());
}

// The strays of each input, held as label ids by run: in line order, each with the gap it stands in
// (one past the last table row its input reached before it), whichever gaps they fall in.
TEST(Placement, StraysComeInLineOrderEachWithItsGap)
{
    std::vector<std::string> lines = line_strings(glibc());
    std::vector<std::string> edited;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (at == 0)
            edited.push_back("before every row");
        if (at == 5)
            continue;  // a row left out
        edited.push_back(lines[at]);
        if (at == 40 || at == 41) {
            edited.push_back("after row " + std::to_string(at));
            edited.push_back("and another");
        }
        if (at == 300)
            edited.push_back(lines[2]);  // a repeat of an earlier row, off the table
    }
    edited.push_back("after the last row");
    Comparison c;
    c.transcripts = {glibc(), test_support::named("edited", edited)};
    const Layout layout = place_lines(c, line_table());
    for (std::size_t k = 0; k < c.size(); ++k) {
        const std::vector<std::string> input = line_strings(c.transcripts[k]);
        std::vector<int> row_of_line(input.size(), kNoRow);
        for (std::size_t r = 0; r < layout.line_at.size(); ++r)
            if (layout.line_at[r][k] >= 0)
                row_of_line[static_cast<std::size_t>(layout.line_at[r][k])] = static_cast<int>(r);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected, found;  // (line, gap)
        std::uint32_t gap = 0;
        for (std::size_t line = 0; line < input.size(); ++line) {
            if (row_of_line[line] == kNoRow)
                expected.emplace_back(static_cast<std::uint32_t>(line), gap);
            else
                gap = static_cast<std::uint32_t>(row_of_line[line]) + 1;
        }
        for (const Stray& stray : layout.strays[k]) {
            found.emplace_back(stray.line, stray.gap);
            ASSERT_LT(stray.id, layout.label_of_id.size());
            EXPECT_EQ(layout.label_of_id[stray.id], classify_line(input[stray.line]).label) << "line " << stray.line;
        }
        EXPECT_EQ(found, expected) << c.transcripts[k].name;
        EXPECT_EQ(layout.strays[k].size(), expected.size()) << c.transcripts[k].name;
    }
    EXPECT_TRUE(layout.strays[0].runs.empty());
    // Before the first row, two runs after rows 41 and 42 (one each: the line after a run is on the
    // table), the repeat, and the last line: five runs.
    EXPECT_EQ(layout.strays[1].runs.size(), 5u);
}

// A table row's cells, a byte a library past the row's first line, 16 bits or 32, whichever the lines
// allow: each library's line is found, the others have none, and copies keep them.
TEST(Cells, TableRowsFindEachLibrarysLineHoweverTheyAreHeld)
{
    std::vector<int> many(10000);
    for (std::size_t k = 0; k < many.size(); ++k)
        many[k] = k % 97 == 0 ? -1 : 300 + static_cast<int>(k % 7);
    const std::vector<int> cases[] = {
        {5, 6, -1, 7},                  // near lines, a byte each
        {0, 254, 1, 2},                 // the widest a byte holds
        {0, 255, 1, 2},                 // one more: 16 bits
        {-1, -1, -1, -1},               // no library wrote a line
        {70000, 70001, -1, 70254, 70100},  // a byte each past a first line beyond 16 bits
        {0, 70000, 1, 2},               // 32 bits
        {1, 2, 3},                      // too few libraries for bytes
        {0xfffe, 0xffff, 0x10000, 9},   // 0xffff is a line, not "none"
        many,
    };
    for (const std::vector<int>& lines : cases) {
        const std::string shown = lines.size() > 10 ? "10000 libraries" : ::testing::PrintToString(lines);
        const Cells made = Cells::dense(lines);
        const Cells copied = made;
        const Cells* const held[] = {&made, &copied};
        for (const Cells* cells : held) {
            using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
            Pairs expected;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                EXPECT_EQ(cells->line_of(k), lines[k] < 0 ? Cells::kNoCellLine : static_cast<std::uint32_t>(lines[k]))
                    << shown << " library " << k;
                if (lines[k] >= 0)
                    expected.emplace_back(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(lines[k]));
            }
            EXPECT_EQ(cells->line_of(lines.size()), Cells::kNoCellLine) << shown;
            EXPECT_EQ(cells->size(), expected.size()) << shown;
            EXPECT_EQ(Pairs(cells->begin(), cells->end()), expected) << shown;
        }
    }
}

// Copies of a transcript with some lines replaced: the shape of many near copies of one library.
Transcript edited(const std::string& name, const std::vector<std::pair<std::size_t, std::string>>& edits)
{
    std::vector<std::string> lines = line_strings(glibc());
    for (const auto& [at, line] : edits)
        lines[at] = line;
    return test_support::named(name, lines);
}

// Lines equal to the first input's take what was read of the first's (label, truths, values for
// true) without being read again: each library's answers must still be its own, even where its line
// differs from the first's in one character of the same width, is damaged, or stands elsewhere.
TEST(CompareTranscripts, EachLibrarysTruthsAndValuesAreItsOwnAmongNearCopies)
{
    std::vector<std::string> shifted = line_strings(glibc());
    shifted.erase(shifted.begin() + 20);                                  // a line missing
    shifted.insert(shifted.begin() + 40, "stray line");                   // one added
    shifted.insert(shifted.begin() + 60, shifted[59]);                    // one written twice
    shifted[100] += "x";                                                  // a value damaged where the first's sits
    std::vector<Transcript> inputs = {
        glibc(),
        edited("same-width", {{48, "i=30 isdigit=4096 iscntrl=0 isprint=16384"}, {49, "i=31 isdigit=0000 iscntrl=0 isprint=16384"}}),
        edited("copy", {}),
        edited("same-width-again", {{48, "i=30 isdigit=4096 iscntrl=0 isprint=16384"}, {49, "i=31 isdigit=0000 iscntrl=0 isprint=16384"}}),
        edited("other-width", {{48, "i=30 isdigit=8 iscntrl=0 isprint=16384"},
                               {49, "i=31 isdigit=4097 iscntrl=0 isprint=16384"},
                               {50, "i=32 isdigit=x iscntrl=0 isprint=16384"}}),
        test_support::named("shifted", shifted),
    };
    std::vector<Comparison> alone;  // each input compared on its own: what it must show beside the others
    for (const Transcript& t : inputs)
        alone.push_back(compare_transcripts({t}));
    Comparison c = compare_transcripts(inputs);
    const auto values = true_values(c);
    std::size_t classification_rows = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::array<std::set<long long>, 3> expected_values;
        for (const Row& row : c.rows) {
            if (!row.line)
                continue;
            const Row* own = alone[k].table_row(row.line->run_order);
            const std::optional<std::string_view> line = c.value(row, k);
            // The same line on the same row as when compared alone, and judged alike.
            ASSERT_EQ(line, own ? alone[k].value(*own, 0) : std::nullopt) << inputs[k].name << " row " << row.line->run_order;
            if (own) {
                EXPECT_EQ(row.judgement(k), own->judgement(0)) << inputs[k].name << " row " << row.line->run_order;
            }
            if (row.group != Group::Classification || !line)
                continue;
            classification_rows += k == 0;
            EXPECT_EQ(c.truth(row, k), truth_of(*line)) << inputs[k].name << ": " << *line;
            const PredicateValues v = predicate_values(*line);
            for (std::size_t p = 0; p < v.size(); ++p)
                if (v[p] && *v[p])
                    expected_values[p].insert(*v[p]);
        }
        EXPECT_EQ(values[k], expected_values) << inputs[k].name;
    }
    EXPECT_EQ(classification_rows, 256u);
    EXPECT_EQ(c.truth(*c.table_row(50), 1), "001");
    EXPECT_EQ(c.truth(*c.table_row(51), 4), "?01");
    EXPECT_EQ(c.truth(*c.table_row(50), 3), "001");
    EXPECT_EQ(values[1][0].count(4096), 1u);
    EXPECT_EQ(values[2][0].count(4096), 0u);
}

// A table row holds 2 bytes a library where every line index fits, else 4: an input whose table
// lines stand past line 65,535 still has each of them found, beside one whose lines stand early.
TEST(CompareTranscripts, TableLinesPastTheSixteenBitIndicesAreFound)
{
    std::vector<std::string> late(70000, "stray line");
    const std::vector<std::string> own = line_strings(glibc());
    late.insert(late.end(), own.begin(), own.end());
    Comparison c = compare_transcripts({glibc(), test_support::named("late", late)});
    std::size_t found = 0;
    for (const Row& row : c.rows)
        if (row.line) {
            const std::size_t at = static_cast<std::size_t>(row.line->run_order - 1);
            ASSERT_EQ(row.cells.size(), 2u) << row.line->run_order;
            EXPECT_EQ(row.cells.line_of(0), at);
            EXPECT_EQ(row.cells.line_of(1), 70000 + at);
            EXPECT_EQ(c.value(row, 1), std::optional<std::string_view>(own[at]));
            std::vector<std::pair<std::uint32_t, std::uint32_t>> walked(row.cells.begin(), row.cells.end());
            EXPECT_EQ(walked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, at}, {1, 70000 + at}}));
            found += !row.differs;
        }
    EXPECT_EQ(found, 350u);
}

}  // namespace

namespace {

Transcript named(const std::string& text, const std::string& name, const std::shared_ptr<LinePool>& pool = nullptr)
{
    Transcript t = split_transcript(text, pool);
    t.name = name;
    return t;
}

}  // namespace

TEST(GroupIdentical, SharesAColumnExactlyWhereTheLinesAreTheSame)
{
    // Transcripts each in a pool of its own are hashed by their lines' bytes, a word at a time; those of
    // one pool (as the command reads them) by their lines' numbers. Either way they are then compared
    // whole: a byte changed anywhere (in the first word, the last whole word, the bytes after it) keeps a
    // copy apart; line ends alone do not.
    const std::string text = test_support::fixture("glibc.txt");
    ASSERT_GT(text.size(), 100u);
    std::string crlf;
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const bool one_pool : {false, true}) {
        SCOPED_TRACE(one_pool ? "one pool" : "a pool each");
        const auto pool = one_pool ? std::make_shared<LinePool>() : nullptr;
        Comparison c;
        c.transcripts.push_back(named(text, "lf", pool));
        c.transcripts.push_back(named(crlf, "crlf", pool));
        c.transcripts.push_back(named(text.substr(0, text.size() - 1), "no-final-newline", pool));
        const std::size_t last_word = (text.size() - 1) / 8 * 8 - 3;
        for (std::size_t at : {std::size_t{0}, std::size_t{7}, text.size() / 2, last_word, text.size() - 2}) {
            std::string edited = text;
            edited[at] = edited[at] == 'x' ? 'y' : 'x';
            c.transcripts.push_back(named(edited, "edited at " + std::to_string(at), pool));
        }
        c.transcripts.push_back(named(crlf, "crlf again", pool));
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
}
