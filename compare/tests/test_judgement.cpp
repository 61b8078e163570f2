// Tests of the verdicts: one transcript line edited at a time, judged under each reading.
#include "compare_transcripts.h"
#include "comparison.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace libc_compare;

namespace {

struct JudgementCase {
    const char* name;
    int run_order;
    const char* line;  // what the edited library writes there; nullptr for no line
    Judgement posix;
    Judgement strict;
};

std::ostream& operator<<(std::ostream& out, const JudgementCase& c)
{
    return out << c.name;
}

// glibc's transcript with the line of one row replaced (or removed), judged beside the original.
Judgement judged(int run_order, const char* line, Reading reading)
{
    Transcript base = split_transcript(test_support::fixture("glibc.txt"));
    base.name = "glibc";
    Transcript edited = base;
    edited.name = "edited";
    std::vector<std::string> lines = line_strings(edited);
    const auto at = lines.begin() + (run_order - 1);
    if (line)
        *at = line;
    else
        lines.erase(at);
    set_lines(edited, lines);
    Comparison c = compare_transcripts({base, edited}, {Mode::Truth, reading});
    const Row* row = c.table_row(run_order);
    if (!row)
        ADD_FAILURE() << "row " << run_order << " is missing from the comparison";
    return row ? row->judgement(1) : Judgement::None;
}

class Verdicts : public testing::TestWithParam<JudgementCase> {};

TEST_P(Verdicts, EditedLineIsJudgedUnderBothReadings)
{
    const JudgementCase& c = GetParam();
    EXPECT_EQ(judged(c.run_order, c.line, Reading::Posix), c.posix)
        << "row " << c.run_order << " [" << (c.line ? c.line : "no line") << "] under the POSIX reading";
    EXPECT_EQ(judged(c.run_order, c.line, Reading::StrictC), c.strict)
        << "row " << c.run_order << " [" << (c.line ? c.line : "no line") << "] under the strict C reading";
}

constexpr Judgement kOk = Judgement::Conforms;
constexpr Judgement kBad = Judgement::Violates;
constexpr Judgement kAny = Judgement::Undefined;

INSTANTIATE_TEST_SUITE_P(
    Cases, Verdicts,
    testing::Values(
        // The 0 flag with %s: whatever comes out, even nothing.
        JudgementCase{"zero_flag_with_s", 258, "0.0s   :hello:", kAny, kAny},
        JudgementCase{"zero_flag_with_s_no_line", 262, nullptr, kAny, kAny},
        JudgementCase{"width_never_truncates", 259, "10s    :hello, wor:", kBad, kBad},
        // '#' with %d is undefined.
        JudgementCase{"hash_with_d", 292, "#3d  =:0x1945:", kAny, kAny},
        JudgementCase{"minus_overrides_zero", 313, "-010d =:0000001945:", kBad, kBad},
        // %+10% is undefined; writing nothing at all is allowed.
        JudgementCase{"flagged_percent_no_line", 327, nullptr, kAny, kAny},
        JudgementCase{"flagged_percent_padded", 327, "+10% =:         %:", kAny, kAny},
        // A field width counts the sign.
        JudgementCase{"width_2_with_sign", 338, "%2d s=     -123xyz    n=1 i=-1", kOk, kOk},
        JudgementCase{"width_2_ignoring_sign", 338, "%2d s=     -123xyz    n=1 i=-12", kBad, kBad},
        // The 0x prefix counts toward the width of %3x.
        JudgementCase{"width_3_hex_prefix", 341, "%3x s=     0x123xyz   n=1 i=0", kBad, kBad},
        // %c skips no white space.
        JudgementCase{"c_skipping_space", 342, "%c s=     0x123xyz   n=1 c=0", kBad, kBad},
        // A failed literal match assigns nothing and counts 0.
        JudgementCase{"failed_literal_counts_0", 329, "x=%d s= x=123xyz n=0 i=123", kOk, kOk},
        JudgementCase{"failed_literal_counted_1", 329, "x=%d s= x=123xyz n=1 i=123", kBad, kBad},
        // A zero scan width is not a conversion specification at all.
        JudgementCase{"zero_scan_width", 336, "%0d s=     123xyz     n=0 i=0", kAny, kAny},
        // atoi is base 10 and stops at the x.
        JudgementCase{"atoi_stops_at_x", 257, "atoi=0", kOk, kOk},
        JudgementCase{"atoi_reading_hex", 257, "atoi=291", kBad, kBad},
        // A negative int to %x: unsigned by POSIX practice, undefined strictly.
        JudgementCase{"negative_x_unsigned", 320, "x    =:fffff867:", kOk, kAny},
        JudgementCase{"negative_x_signed", 320, "x    =:-799:", kBad, kAny},
        JudgementCase{"negative_hash_x_16_bits", 326, "#x    =:0xf867:", kBad, kAny},
        JudgementCase{"positive_hash_x", 325, "#x    =:799:", kBad, kBad},
        JudgementCase{"scanned_negative_printed_x", 332, "%x s=     -123xyz     n=1 i=-123", kBad, kAny},
        // '+' and space with %x: no effect by POSIX practice, undefined strictly.
        JudgementCase{"plus_x_no_effect", 321, "+x    =:799:", kOk, kAny},
        JudgementCase{"plus_x_signed", 321, "+x    =:+799:", kBad, kAny},
        JudgementCase{"space_x_padded", 323, " x    =: 799:", kBad, kAny},
        // Classes of 0x00-0x7f: fixed by the POSIX locale, left to the locale by C but for digits.
        JudgementCase{"letter_not_printable", 66, "i=41 isdigit=0 iscntrl=0 isprint=0", kBad, kOk},
        JudgementCase{"letter_control", 66, "i=41 isdigit=0 iscntrl=1 isprint=0", kBad, kOk},
        JudgementCase{"letter_control_and_printable", 66, "i=41 isdigit=0 iscntrl=1 isprint=1", kBad, kBad},
        JudgementCase{"digit_not_digit", 49, "i=30 isdigit=0 iscntrl=0 isprint=1", kBad, kBad},
        JudgementCase{"space_not_printable", 33, "i=20 isdigit=0 iscntrl=0 isprint=0", kBad, kBad},
        JudgementCase{"any_nonzero_is_true", 49, "i=30 isdigit=-7 iscntrl=0 isprint=123456", kOk, kOk},
        // 0x80-0xff: the locale decides, but no digit and not both control and printable.
        JudgementCase{"latin1_printable", 161, "i=a0 isdigit=0 iscntrl=0 isprint=1", kOk, kOk},
        JudgementCase{"latin1_control", 129, "i=80 isdigit=0 iscntrl=1 isprint=0", kOk, kOk},
        JudgementCase{"latin1_digit", 179, "i=b2 isdigit=1 iscntrl=0 isprint=1", kBad, kBad},
        JudgementCase{"latin1_control_and_printable", 200, "i=c7 isdigit=0 iscntrl=1 isprint=1", kBad, kBad},
        JudgementCase{"classification_unreadable", 66, "i=41 isdigit=0 iscntrl=0", kBad, kBad},
        JudgementCase{"fixed_line_missing", 272, nullptr, kBad, kBad}),
    [](const testing::TestParamInfo<JudgementCase>& info) { return std::string(info.param.name); });

// A scan that assigns nothing shows the cell as the library left it, so one fault counts once.
TEST(Verdicts, ACarriedCellIsExpectedAsThatLibraryLeftIt)
{
    Transcript base = split_transcript(test_support::fixture("glibc.txt"));
    base.name = "glibc";
    Transcript edited = base;
    edited.name = "edited";
    std::vector<std::string> lines = line_strings(edited);
    lines[327] = "x=%d s=x=123xyz n=1 i=456";   // row 328 stores a wrong value
    lines[328] = "x=%d s= x=123xyz n=0 i=456";   // row 329 keeps it, as it should
    set_lines(edited, lines);
    Comparison c = compare_transcripts({base, edited});
    EXPECT_EQ(c.table_row(328)->judgement(1), Judgement::Violates);
    EXPECT_EQ(c.table_row(329)->judgement(1), Judgement::Conforms);
    EXPECT_EQ(*c.expected(*c.table_row(329), 1), "x=%d s= x=123xyz n=0 i=456");
    EXPECT_EQ(*c.expected(*c.table_row(329), 0), "x=%d s= x=123xyz n=0 i=123");
    EXPECT_EQ(c.summary[1].violations, 1u);
}

TEST(LineTable, HoldsEveryLineOfTheRunOrderWithAVerdictAndClause)
{
    const auto& table = line_table();
    ASSERT_EQ(table.size(), 350u);
    std::size_t fixed = 0, undefined = 0;
    for (const LineRow& row : table) {
        EXPECT_FALSE(row.posix.clause.empty()) << row.run_order;
        fixed += row.posix.standard == Standard::Fixed;
        undefined += row.posix.standard == Standard::Undefined;
        if (row.posix.standard == Standard::Fixed) {
            EXPECT_EQ(row.posix.expected.compare(0, row.label.size(), row.label), 0)
                << "row " << row.run_order << ": the expected line starts with the label";
        }
    }
    EXPECT_EQ(undefined, 3u + 3u + 1u + 1u) << "0 with %s (3), # with %d (3), %+10%, %0d";
    EXPECT_EQ(fixed, 350u - 256u - undefined);
}

}  // namespace

// A classification line's values: each predicate's is the first word that is its name, '=' and a
// decimal of at most 18 digits, ending the line or followed by a space; anything else reads as none.
TEST(PredicateValues, EachIsTheFirstWordNamedForItWithAWholeDecimal)
{
    using V = std::optional<long long>;
    struct Case {
        const char* line;
        V digit, cntrl, print;
    };
    const Case cases[] = {
        {"i=30 isdigit=2048 iscntrl=0 isprint=16384", 2048, 0, 16384},
        {"i= 0 isdigit=0 iscntrl=2 isprint=0", 0, 2, 0},
        {"i=30 isdigit=-1 iscntrl=-0 isprint=1", -1, 0, 1},
        {"i=30 isdigit=x iscntrl=0 isprint=4", std::nullopt, 0, 4},
        {"i=30 isdigit=12x iscntrl= isprint=-", std::nullopt, std::nullopt, std::nullopt},
        {"i=30 xisdigit=5 iscntrl=1 isprint=2", std::nullopt, 1, 2},     // not a word of its own
        {"i=30 isdigit=1 isdigit=2 iscntrl=3", 1, 3, std::nullopt},       // the first word decides
        {"i=30 isdigit=x isdigit=2 iscntrl=3", std::nullopt, 3, std::nullopt},
        {"i=30 isdigit=999999999999999999 iscntrl=0 isprint=0", 999999999999999999LL, 0, 0},
        {"i=30 isdigit=1000000000000000000 iscntrl=0 isprint=0", std::nullopt, 0, 0},  // 19 digits
        {"i=30  isdigit=7  iscntrl=8 isprint=9 ", 7, 8, 9},
        {"isdigit=3", 3, std::nullopt, std::nullopt},
        {"i=30 isdigitx=1 iscntrl=1 isprint=1", std::nullopt, 1, 1},     // a longer name
        {"i=isdigit=3 isdig=1 iscntrl isprint=6", std::nullopt, std::nullopt, 6},  // names "i", "isdig", none
        {"i=30 isdigit=1=2 iscntrl=3 isprint=4", std::nullopt, 3, 4},    // the value not ended by a space
        {"i=30 isdigit=5x iscntrl=0 isdigit=6", std::nullopt, 0, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const PredicateValues v = predicate_values(c.line);
        EXPECT_EQ(v[0], c.digit) << c.line;
        EXPECT_EQ(v[1], c.cntrl) << c.line;
        EXPECT_EQ(v[2], c.print) << c.line;
    }
    EXPECT_EQ(truth_of("i=30 isdigit=2048 iscntrl=0 isprint=x"), "10?");
}
