// Tests of the extended probe's comparison: its pattern language, its verdict classes, cases from the standard's
// text on its table, telling the two probes apart, crashed, hung and absent calls, and every output format.
#include "compare_transcripts.h"
#include "comparison.h"
#include "expected_pattern.h"
#include "extended_judgement.h"
#include "probe.h"
#include "render.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

using namespace libc_compare;
using namespace test_support;

using test_support::compare;

namespace {

// split_transcript is handed the text alone, so the name is set here. It is the name a comparison
// knows the library by, for example when CompareOptions::annex_f lists the libraries held to Annex
// F.
Transcript extended(const std::string& name)
{
    Transcript t = split_transcript(sample("extended/" + name + ".extended.txt"));
    t.name = name;
    return t;
}

// The same sample as extended(name) gives, but as a path for tests that run the command. Using
// both with one name lets a test hold the command's output against a Comparison built in memory.
std::string extended_path(const std::string& name)
{
    return sample_path("extended/" + name + ".extended.txt");
}

// Puts a newline after each line, the last included, so that an edited transcript can be written
// to a temporary file and read back by the command.
std::string join_lines(const Transcript& t)
{
    std::string text;
    for (std::string_view line : t.lines)
        text.append(line).append("\n");
    return text;
}

// The transcript with the line of `label` giving `result` instead.
Transcript with_result(Transcript t, const std::string& label, const std::string& result)
{
    // The edit is made on copied strings and handed back through set_lines, so the caller's
    // transcript, taken by value, stays as it was.
    std::vector<std::string> lines = line_strings(t);
    // rfind with position 0 can match at the start only, which makes it a test for a prefix. The
    // arrow is part of that prefix, so "f(x)" does not pick up a line whose longer label merely
    // begins with "f(x)".
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(label + " => ", 0) == 0; });
    // An ASSERT cannot be used in a function that returns a value, so a missing label records a
    // failure and the check below keeps the end iterator from being dereferenced. The transcript
    // then comes back unchanged.
    EXPECT_NE(line, lines.end()) << label;
    if (line != lines.end())
        *line = label + " => " + result;
    set_lines(t, lines);
    return t;
}

// Returns a pointer into the table, so the caller owns nothing. A label that is not there is
// recorded as a failure and gives null, which callers must test for before they use the row.
const LineRow* row_labelled(const std::string& label)
{
    for (const LineRow& row : line_table(Probe::Extended))
        if (row.label == label)
            return &row;
    ADD_FAILURE() << "the extended table has no row '" << label << "'";
    return nullptr;
}

// Looks a row up in the result of a comparison. The pointer is into c.rows and is good only as
// long as the comparison lives, so do not pass a temporary and keep the result.
const Row* comparison_row(const Comparison& c, const std::string& label)
{
    // A row may have no table line behind it, so row.line is tested before the label is compared.
    for (const Row& row : c.rows)
        if (row.line && row.label() == label)
            return &row;
    ADD_FAILURE() << "no row '" << label << "' in the comparison";
    return nullptr;
}

// Takes the steps of judging by hand: parse, drop the alternatives whose conditions the facts do
// not meet, then match the rest. With the default empty facts an alternative that has a condition
// cannot match, so cases without facts must use patterns without conditions.
bool pattern_matches(const std::string& pattern, const std::string& subject, const Facts& facts = {})
{
    std::string why;
    std::optional<ExpectedPattern> parsed = parse_pattern(pattern, &why);
    // A pattern that does not parse fails the test with the parser's reason and then counts as no
    // match, since there is nothing to dereference.
    EXPECT_TRUE(parsed) << pattern << ": " << why;
    if (!parsed)
        return false;
    // One alternative is enough. For "a || b" on "b" the first fails, the second matches and the
    // answer is true; if none matches, the loop runs out and the answer is false.
    for (const PatternAlternative& alternative : parsed->alternatives)
        if (conditions_hold(*parsed, alternative, facts) && text_matches(*parsed, alternative, subject))
            return true;
    return false;
}

struct MatchCase {
    const char* pattern;
    const char* subject;
    bool matches;
};

TEST(ExpectedPattern, MatchesTheWholeResultAsTheLanguageSays)
{
    // In these C++ literals "\\x00" is four characters, a backslash and "x00", not a null byte. As
    // a trace of the harder cases: in "{*}=1 end" on "a=1 b=1 end", letting {*} stop after "a"
    // leaves "=1 b=1 end" for "=1 end" and fails, so the matcher must go on until {*} holds "a=1
    // b". "ab{*}ba" needs at least four bytes, so the three of "aba" cannot do.
    const MatchCase cases[] = {
        {"ret=1 end=+1", "ret=1 end=+1", true},
        {"ret=1", "ret=12", false},  // the whole result, not a prefix
        {"ret=12", "ret=1", false},
        {"{*}", "", true},
        {"{*}", "errno=ERANGE(34) ret=0", true},
        {"errno={*} ret=5", "errno= ret=5", true},  // {*} may be empty
        {"errno={*} ret=5", "errno=EILSEQ(84) ret=5", true},
        {"errno={*} ret=5", "errno=0 ret=6", false},
        // The first place a {*} could end is not always the right one.
        {"{*}=1 end", "a=1 b=1 end", true},
        {"a{*}b{*}c", "aXbYc", true},
        {"a{*}b{*}c", "aXcYb", false},
        {"out=[{nan|-nan}\\x00]", "out=[-nan\\x00]", true},
        {"out=[{nan|-nan}\\x00]", "out=[+nan\\x00]", false},
        {"ret={1|12|123} x", "ret=12 x", true},  // a choice that is a prefix of another
        {"{|-}0", "0", true},
        {"{|-}0", "-0", true},
        {"{|-}0", "--0", false},
        {"s={{x}}", "s={x}", true},  // {{ and }} are literal braces
        {"s={{x}}", "s={{x}}", false},
        {"s=}}{{", "s=}{", true},
        {"out=[\\x00|\\xff\\x00]", "out=[\\x00|\\xff\\x00]", true},  // the probe's escapes are literal text
        {"a || b", "b", true},
        {"a || b", "a || b", false},
        {"ret=0 || ret=-{*}", "ret=-1", true},
        // A text before and after {*}: the two may not share the subject's bytes.
        {"ab{*}ba", "aba", false},
        {"ab{*}ba", "abba", true},
        {"a{*}a", "a", false},
        {"{*}ab{*}", "xaby", true},
        {"{*}ab{*}", "xa by", false},
        {"x{*}{*}y", "xy", true},
        {"e={*} r={*} end", "e=1 r=2 end end", true},
        {"e={*} r={*} end", "e=1 r=2 ends", false},
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it; the message
    // names the pattern and the subject.
    for (const MatchCase& c : cases)
        EXPECT_EQ(pattern_matches(c.pattern, c.subject), c.matches) << c.pattern << " on " << c.subject;
}

// The cases the generator's check reads too (tables/patterns.tsv), so that both readers of the language agree.
TEST(ExpectedPattern, ParsesWhatTheGeneratorAccepts)
{
    // Counts the cases read. Without the minimum checked at the end, a fixture with no usable line
    // would let the test pass having tried nothing.
    std::size_t cases = 0;
    std::istringstream table(fixture("../tables/patterns.tsv"));
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // The kind stands before the first tab and the pattern is everything after it, so further
        // tabs stay in the pattern. The assertion matters: npos + 1 wraps to 0, and the whole line
        // would be taken for the pattern.
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string kind = line.substr(0, tab), pattern = line.substr(tab + 1);
        std::string why;
        const bool parsed = parse_pattern(pattern, &why).has_value();
        // Any kind other than "valid" means the parser must refuse the pattern.
        EXPECT_EQ(parsed, kind == "valid") << "'" << pattern << "': " << why;
        // Holds both directions at once: the reason stays empty when parsing succeeds and is
        // filled in when it fails.
        EXPECT_EQ(why.empty(), parsed) << "'" << pattern << "': a refusal says why";
        ++cases;
    }
    EXPECT_GE(cases, 20u);
}

TEST(ExpectedPattern, ConditionsChooseTheTargetsAlternative)
{
    const std::string pattern =
        "[sizeof(long)=8,CHAR_BIT=8] ret=9223372036854775807 || [sizeof(long)=4] ret=2147483647";
    // Under lp64 both conditions of the first alternative hold and the second asks for a size of
    // 4, so only the long result can match. Under ilp32 it is the other way round.
    const Facts lp64 = {{"sizeof(long)", "8"}, {"CHAR_BIT", "8"}}, ilp32 = {{"sizeof(long)", "4"}};
    EXPECT_TRUE(pattern_matches(pattern, "ret=9223372036854775807", lp64));
    EXPECT_FALSE(pattern_matches(pattern, "ret=2147483647", lp64));
    EXPECT_TRUE(pattern_matches(pattern, "ret=2147483647", ilp32));
    EXPECT_FALSE(pattern_matches(pattern, "ret=9223372036854775807", ilp32));
    // A condition on a fact that was not given fails just as one with another value does: CHAR_BIT
    // is left out here, so the first alternative falls away although sizeof(long) is right.
    EXPECT_FALSE(pattern_matches(pattern, "ret=9223372036854775807", {{"sizeof(long)", "8"}}))
        << "every condition of an alternative must hold";
    const ExpectedPattern parsed = *parse_pattern(pattern);
    // The expectation comes back without its bracketed conditions, as a report would show it. When
    // no alternative fits the facts the text is empty.
    EXPECT_EQ(applicable_expectation(parsed, ilp32), "ret=2147483647");
    EXPECT_EQ(applicable_expectation(parsed, {}), "");
    EXPECT_TRUE(has_conditions(parsed));
    EXPECT_FALSE(has_conditions(*parse_pattern("a || b")));
}

// Judging parses every row's pattern into one pattern object; nothing of the pattern before may remain.
TEST(ExpectedPattern, ParsingIntoAPatternAgainKeepsNothingOfTheOneBefore)
{
    ExpectedPattern pattern;
    // This pattern fills every kind of storage, a condition, a wildcard, a choice and literal
    // braces, so that anything left over has a chance to show in the checks below.
    ASSERT_TRUE(parse_pattern_into("[k=1] a{*}b || {x|y}c || s={{x}}", pattern));
    ASSERT_EQ(pattern.alternatives.size(), 3u);
    ASSERT_TRUE(parse_pattern_into("c", pattern));
    ASSERT_EQ(pattern.alternatives.size(), 1u);
    EXPECT_FALSE(has_conditions(pattern));
    EXPECT_TRUE(text_matches(pattern, pattern.alternatives[0], "c"));
    // "xc" would match the earlier alternative {x|y}c, so a match here means that old pieces are
    // still in use.
    EXPECT_FALSE(text_matches(pattern, pattern.alternatives[0], "xc"));
    std::string why;
    // This parse is refused at the unclosed brace, after a condition and a whole alternative have
    // been read. The next parse into the same object must not be troubled by what it left behind.
    EXPECT_FALSE(parse_pattern_into("[k=1] a || b {x", pattern, &why));
    EXPECT_FALSE(why.empty());
    ASSERT_TRUE(parse_pattern_into("[k=2] {a|b}d", pattern));
    ASSERT_EQ(pattern.alternatives.size(), 1u);
    // The condition name is the same as before and only the value is new, so a stale k=1 would
    // turn both of these checks round.
    EXPECT_TRUE(conditions_hold(pattern, pattern.alternatives[0], {{"k", "2"}}));
    EXPECT_FALSE(conditions_hold(pattern, pattern.alternatives[0], {{"k", "1"}}));
    EXPECT_TRUE(text_matches(pattern, pattern.alternatives[0], "bd"));
    EXPECT_FALSE(text_matches(pattern, pattern.alternatives[0], "c"));
    EXPECT_EQ(applicable_expectation(pattern, {{"k", "2"}}), "{a|b}d");
    // A subject longer than the matcher keeps on its stack.
    ASSERT_TRUE(parse_pattern_into("{a|b}{*}z", pattern));
    // With the final z the subject has 602 bytes: the choice takes the b, {*} the 600 x's and the
    // literal the z. Without the z the closing literal has nothing to match, so the long path is
    // tried for a refusal as well as for a match.
    const std::string long_subject = "b" + std::string(600, 'x');
    EXPECT_TRUE(text_matches(pattern, pattern.alternatives[0], long_subject + "z"));
    EXPECT_FALSE(text_matches(pattern, pattern.alternatives[0], long_subject));
}

// Judging reads the patterns as the table's generator parsed them; they must be what the parser makes of
// the expected texts, part for part.
TEST(ExpectedPattern, TheTablesGeneratedPatternsAreWhatTheParserMakesOfTheirTexts)
{
    // These totals show that the nested loops really compared something; each comparison alone
    // would also pass over an empty table.
    std::size_t patterns = 0, alternatives = 0, conditions = 0, choices = 0;
    // One object is filled again for each verdict, so verdict_pattern must replace what the
    // verdict before left in it.
    ExpectedPattern generated;
    for (const LineRow& row : line_table(Probe::Extended))
        for (const Verdict* v : {&row.posix, &row.strict}) {
            // An empty expectation means that the row has no pattern at all. It must then carry no
            // generated alternatives, and there is nothing to compare.
            if (v->expected.empty()) {
                EXPECT_EQ(v->alternatives, 0u) << row.label;
                continue;
            }
            ASSERT_TRUE(v->table && v->alternatives > 0) << row.label << ": no generated pattern";
            ASSERT_TRUE(verdict_pattern(*v, generated)) << row.label;
            const std::optional<ExpectedPattern> parsed = parse_pattern(v->expected);
            ASSERT_TRUE(parsed) << row.label;
            // An ASSERT, because the loop below indexes both lists with one counter and would run
            // past the shorter one.
            ASSERT_EQ(generated.alternatives.size(), parsed->alternatives.size()) << v->expected;
            for (std::size_t a = 0; a < parsed->alternatives.size(); ++a) {
                // An alternative holds its own text but only counts and first indexes for its
                // conditions and pieces, which lie in vectors shared by the whole pattern. The
                // counts are asserted equal before either vector is indexed.
                const PatternAlternative &want = parsed->alternatives[a], &got = generated.alternatives[a];
                EXPECT_EQ(got.text, want.text) << v->expected;
                ASSERT_EQ(got.conditions, want.conditions) << v->expected;
                ASSERT_EQ(got.pieces, want.pieces) << v->expected;
                for (std::uint32_t c = 0; c < want.conditions; ++c) {
                    // Each side is read from its own first index, so the two patterns may lay out
                    // their shared vectors differently and still be equal part for part.
                    const PatternCondition &w = parsed->conditions[want.first_condition + c],
                                           &g = generated.conditions[got.first_condition + c];
                    EXPECT_EQ(std::pair(g.name, g.value), std::pair(w.name, w.value)) << v->expected;
                }
                for (std::uint32_t p = 0; p < want.pieces; ++p) {
                    const PatternPiece &w = parsed->pieces[want.first_piece + p], &g = generated.pieces[got.first_piece + p];
                    EXPECT_EQ(g.kind, w.kind) << v->expected << " piece " << p;
                    EXPECT_EQ(g.text, w.text) << v->expected << " piece " << p;
                    // The comparison adds 1 for a choice and 0 for any other kind of piece.
                    choices += w.kind == PatternPiece::Kind::Choice;
                }
                conditions += want.conditions;
            }
            alternatives += parsed->alternatives.size();
            ++patterns;
        }
    // The table exercises every part of the language but the doubled brace (gen_line_table_test.py has that).
    EXPECT_GT(patterns, 300u);
    // Each pattern counted has at least one alternative, so the total is larger only if some
    // pattern has two or more.
    EXPECT_GT(alternatives, patterns);
    EXPECT_GT(conditions, 0u);
    EXPECT_GT(choices, 0u);
}

// One verdict class, one line: the judgement of a call "f(x)".
struct ClassCase {
    Standard standard;
    // An empty text stands for a row without a pattern, not for a pattern that matches the empty
    // result.
    const char* expected;
    const char* result;
    // Whether the library being judged is held to Annex F.
    bool annex_f;
    Judgement want;
};

TEST(ExtendedJudgement, EachClassAndFinding)
{
    // The cases are laid out so that neighbours differ in one thing. A result off the pattern
    // departs for a recommended row whether Annex F binds or not, but for an annex-f row it
    // departs or violates by that flag. A crash or a hang violates even a recommended row, and
    // only an undefined row takes it without a violation.
    const ClassCase cases[] = {
        {Standard::Fixed, "ret=1", "ret=1", false, Judgement::Conforms},
        {Standard::Fixed, "ret=1", "ret=2", false, Judgement::Violates},
        {Standard::Unspecified, "", "ret=5", false, Judgement::Conforms},
        {Standard::ImplementationDefined, "", "ret=[Success]", false, Judgement::Conforms},
        // Where the standard still fixes some fields of an unspecified or locale result, they are held.
        {Standard::Unspecified, "ret={*} end=+1", "ret=5 end=+2", false, Judgement::Violates},
        {Standard::Locale, "ret=4 || ret=-{*}", "ret=1", false, Judgement::Violates},
        {Standard::Locale, "ret=4 || ret=-{*}", "ret=-1", false, Judgement::Conforms},
        {Standard::Recommended, "out=[2]", "out=[3]", false, Judgement::Departs},
        {Standard::Recommended, "out=[2]", "out=[3]", true, Judgement::Departs},
        {Standard::Recommended, "out=[2]", "out=[2]", false, Judgement::Conforms},
        {Standard::AnnexF, "out=[2]", "out=[3]", false, Judgement::Departs},
        {Standard::AnnexF, "out=[2]", "out=[3]", true, Judgement::Violates},
        {Standard::AnnexF, "out=[2]", "out=[2]", true, Judgement::Conforms},
        {Standard::Undefined, "", "ret=1661992959", false, Judgement::Undefined},
        {Standard::Fixed, "ret=1", "crashed signal 11 (SIGSEGV)", false, Judgement::Violates},
        {Standard::Recommended, "ret=1", "crashed hung past 60 s", false, Judgement::Violates},
        {Standard::Undefined, "", "crashed signal 6 (SIGABRT)", false, Judgement::Undefined},
        {Standard::Fixed, "ret=1", "absent strtold", false, Judgement::Absent},
        {Standard::Fixed, "[k=1] ret=1", "ret=2", false, Judgement::NotJudged},  // facts say k=2
        {Standard::Fixed, "[k=1] ret=1 || [k=2] ret=2", "ret=2", false, Judgement::Conforms},
        {Standard::Fixed, "[k=1] ret=1 || [k=2] ret=3", "ret=2", false, Judgement::Violates},
    };
    // With k=2 an alternative under [k=1] does not apply. If it is the only one, the call is not
    // judged, even though its result differs; if a [k=2] alternative stands beside it, that one
    // alone decides.
    const Facts facts = {{"k", "2"}};
    for (const ClassCase& c : cases) {
        // A row made by hand with the label, the separator and the one verdict the call below
        // passes on. The label must be the text that begins the line.
        LineRow row;
        row.label = "f(x)";
        row.separator = Separator::Arrow;
        row.posix = {c.standard, c.expected, "clause", true, {}, {}};
        // Left without a value for an empty expectation, which is how judge_extended is told that
        // there is no pattern to hold the result to.
        std::optional<ExpectedPattern> pattern;
        if (*c.expected)
            pattern = parse_pattern(c.expected);
        const std::string line = std::string("f(x) => ") + c.result;
        EXPECT_EQ(judge_extended(row, row.posix, pattern, line, facts, c.annex_f), c.want)
            << standard_name(c.standard) << " '" << c.expected << "' on '" << c.result << "'"
            << (c.annex_f ? " held to Annex F" : "");
    }
    // The finding is read from the result text alone, with no row or facts. A hang is also written
    // with the word "crashed" first, so the words after it must be looked at to tell the two
    // apart.
    EXPECT_EQ(call_finding("crashed signal 11 (SIGSEGV)"), CallFinding::Crashed);
    EXPECT_EQ(call_finding("crashed hung past 60 s"), CallFinding::Hung);
    EXPECT_EQ(call_finding("absent <wchar.h>"), CallFinding::Absent);
    EXPECT_EQ(call_finding("errno=0 ret=1"), CallFinding::None);
}

TEST(ExtendedJudgement, FactsAreTheFactLinesAndTheFirstThatGivesOneCounts)
{
    // Three facts come out of these lines: sizeof(long), k and CHAR_BIT. The second k is dropped,
    // "factual" does not have the word "fact" followed by a space, and "j=>4" lacks the spaces
    // round the arrow.
    const Facts facts = facts_of(named("x", {"libc-probe-extended 1", "fact sizeof(long) => 8", "fact k => 1",
                                             "fact k => 2", "factual => 3", "fact j=>4", "fact CHAR_BIT => 8"}));
    ASSERT_EQ(facts.size(), 3u);
    // Asserted because the next line dereferences the pointer; a fact that is not there gives
    // null.
    ASSERT_TRUE(fact_value(facts, "k"));
    EXPECT_EQ(*fact_value(facts, "k"), "1");
    EXPECT_EQ(*fact_value(facts, "sizeof(long)"), "8");
    EXPECT_EQ(*fact_value(facts, "CHAR_BIT"), "8");
    EXPECT_EQ(fact_value(facts, "sizeof(int)"), nullptr);
    // A name must match in full, so the beginning of CHAR_BIT finds nothing.
    EXPECT_EQ(fact_value(facts, "CHAR_BI"), nullptr);
}

// Cases whose verdict the standard's text gives outright, held against the table's rows.
struct StandardCase {
    const char* label;
    const char* result;
    Judgement want;
    const char* why;
};

TEST(ExtendedTable, HoldsTheStandardsOwnCases)
{
    // The results with their counts: "0x1p+0" and "0x8p-3" have 6 characters and both write 1.0,
    // as 8 times 2 to the power -3 is 1, while "0x1p+00" has 7. "hello, world" has 12 characters,
    // of which a buffer of 5 takes four and the null. Most calls appear with a right and a wrong
    // result, so a pattern that is too loose fails as surely as one that is too tight.
    const StandardCase cases[] = {
        {"sscanf(\"0x\", \"%x\", &a)", "errno=0 ret=1 a=0 guards=ok", Judgement::Violates,
         "7.21.6.2p9-p10: \"0x\" is a prefix of a matching sequence but none itself: a matching failure"},
        {"sscanf(\"0x\", \"%x\", &a)", "errno=0 ret=0 a=unset guards=ok", Judgement::Conforms, "nothing stored"},
        {"sscanf(\"100ergs\", \"%lf\", &a)", "errno=0 ret=1 a=4059000000000000 guards=ok", Judgement::Violates,
         "7.21.6.2p20, EXAMPLE: \"100e\" fails to match %f"},
        {"sscanf(\"100ergs\", \"%lf\", &a)", "errno=0 ret=0 a=unset guards=ok", Judgement::Conforms, "EXAMPLE"},
        {"snprintf(buf, sizeof buf, \"%a\", 1.0)", "errno=0 ret=6 out=[0x1p+0\\x00] guards=ok", Judgement::Conforms,
         "7.21.6.1p8 (a)"},
        {"snprintf(buf, sizeof buf, \"%a\", 1.0)", "errno=0 ret=6 out=[0x8p-3\\x00] guards=ok", Judgement::Conforms,
         "the digit before the point is any nonzero one"},
        {"snprintf(buf, sizeof buf, \"%a\", 1.0)", "errno=0 ret=7 out=[0x1p+00\\x00] guards=ok", Judgement::Violates,
         "the exponent has only as many digits as it needs"},
        {"snprintf(buf, sizeof buf, \"%a\", 1.0)", "errno=0 ret=6 out=[0x0p+1\\x00] guards=ok", Judgement::Violates,
         "a normalized number's digit before the point is nonzero"},
        {"snprintf(buf, 5, \"%s\", \"hello, world\")", "errno=0 ret=12 out=[hell\\x00] guards=ok", Judgement::Conforms,
         "7.21.6.5p3: the length the whole output would have had"},
        {"snprintf(buf, 5, \"%s\", \"hello, world\")", "errno=0 ret=4 out=[hell\\x00] guards=ok", Judgement::Violates,
         "not the count written"},
        {"snprintf(buf, 5, \"%s\", \"hello, world\")", "errno=0 ret=-1 out=[hell\\x00] guards=ok", Judgement::Violates,
         "truncation is no error"},
        {"snprintf(buf, 5, \"%s\", \"hello, world\")", "errno=0 ret=12 out=[hello] guards=ok", Judgement::Violates,
         "7.21.6.5p2: a null ends what is written"},
    };
    // The facts come from a real transcript, so that rows whose expectation depends on the target
    // can be judged as well.
    const Facts facts = facts_of(extended("glibc-x86_64"));
    for (const StandardCase& c : cases) {
        const LineRow* row = row_labelled(c.label);
        // row_labelled has already recorded the failure, so the remaining cases still run.
        if (!row)
            continue;
        const Verdict& v = row->verdict(Reading::Posix);
        std::optional<ExpectedPattern> pattern;
        if (!v.expected.empty())
            pattern = parse_pattern(v.expected);
        EXPECT_EQ(judge_extended(*row, v, pattern, std::string(c.label) + " => " + c.result, facts, false), c.want)
            << c.label << " => " << c.result << " (" << c.why << ")";
    }
}

TEST(ExtendedTable, EveryExpectationParsesAndTheHeaderIsItsVersion)
{
    const std::vector<LineRow>& table = line_table(Probe::Extended);
    ASSERT_FALSE(table.empty());
    for (const LineRow& row : table)
        for (const Verdict* v : {&row.posix, &row.strict}) {
            // In the extended table this flag is set on both readings of each row, and the end of
            // this test checks that the first probe's table sets it on none. It is what says that
            // the expected text is written in the pattern language.
            EXPECT_TRUE(v->pattern);
            std::string why;
            // The empty text is let through before the parser sees it, because a row without an
            // expectation is allowed.
            EXPECT_TRUE(v->expected.empty() || parse_pattern(v->expected, &why)) << row.label << ": " << why;
        }
    // The header the probe writes for this table is the header row's conforming line; another version's is not.
    const LineRow& header = table.front();
    EXPECT_EQ(header.group, Group::Header);
    const std::string version = std::to_string(extended_table_version());
    using Case = std::pair<std::string, Judgement>;
    // The second line has a 0 appended to the version, so version 1 would become 10. The right
    // version is a prefix of it, and only a match of the whole line turns it away.
    for (const auto& [line, want] : {Case{"libc-probe-extended " + version, Judgement::Conforms},
                                     Case{"libc-probe-extended " + version + "0", Judgement::Violates}}) {
        // The header is judged with no facts: it is the first line of a transcript and its
        // expectation must not depend on the target.
        std::optional<ExpectedPattern> pattern = parse_pattern(header.posix.expected);
        EXPECT_EQ(judge_extended(header, header.posix, pattern, line, {}, false), want) << line;
    }
    EXPECT_EQ(probe_of(named("x", {"libc-probe-extended " + version})).version, extended_table_version());
    // The table opens with the header and closes with the end row.
    EXPECT_EQ(table.back().group, Group::End);
    for (const LineRow& row : line_table(Probe::First))
        EXPECT_FALSE(row.posix.pattern || row.strict.pattern);
}

TEST(ExtendedComparison, ThirtyTwoBitTargetTakesItsOwnAlternative)
{
    // Labels are the call's source text and must equal the table's byte for byte, quotes and
    // spaces included.
    const char* rows[] = {"snprintf(buf, sizeof buf, \"%ld %li\", LONG_MIN, LONG_MAX)",
                          "snprintf(buf, sizeof buf, \"%zu %zo %zx %zX\", SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX)",
                          "strtol(\"2147483648\", &end, 10)"};
    // Judgements and summaries are indexed in the order the transcripts are given, so 0 is x86_64
    // and 1 is i386 throughout this test.
    const Comparison c = compare_transcripts({extended("glibc-x86_64"), extended("glibc-i386")});
    for (const char* label : rows)
        if (const Row* row = comparison_row(c, label)) {
            // The lines must really differ, or two conforming judgements would say nothing about
            // each target having its own alternative.
            EXPECT_TRUE(row->raw_differs) << label << ": the two targets write different lines";
            EXPECT_EQ(row->judgement(0), Judgement::Conforms) << label << " on x86_64";
            EXPECT_EQ(row->judgement(1), Judgement::Conforms) << label << " on i386";
        }
    // The 64-bit answer on the 32-bit target is a violation there, and only there.
    const Transcript x86_64 = extended("glibc-x86_64");
    // Cuts the result out of the x86_64 line: the label and the four characters of " => " are
    // skipped. It is copied into a string to be put into the i386 transcript.
    const std::string wide((*std::find_if(x86_64.lines.begin(), x86_64.lines.end(), [&](std::string_view l) {
                                 return l.rfind(std::string(rows[0]) + " => ", 0) == 0;
                             })).substr(std::string(rows[0]).size() + 4));
    const Comparison wrong =
        compare_transcripts({extended("glibc-x86_64"), with_result(extended("glibc-i386"), rows[0], wide)});
    if (const Row* row = comparison_row(wrong, rows[0])) {
        EXPECT_EQ(row->judgement(1), Judgement::Violates);
        EXPECT_EQ(row->judgement(0), Judgement::Conforms);
    }
    // Just one line was changed, and that row conformed before, so the count must rise by exactly
    // one.
    EXPECT_EQ(wrong.summary[1].violations, c.summary[1].violations + 1);
    // Without its size fact, no alternative is for the target: the row is not judged there.
    Transcript no_fact = extended("glibc-i386");
    // std::remove moves the kept lines to the front and erase drops the tail, which takes out the
    // fact line wherever it stands.
    std::vector<std::string> no_fact_lines = line_strings(no_fact);
    no_fact_lines.erase(std::remove(no_fact_lines.begin(), no_fact_lines.end(), "fact sizeof(long) => 4"),
                        no_fact_lines.end());
    set_lines(no_fact, no_fact_lines);
    const Comparison unknown = compare_transcripts({extended("glibc-x86_64"), no_fact});
    if (const Row* row = comparison_row(unknown, rows[0])) {
        EXPECT_EQ(row->judgement(1), Judgement::NotJudged);
    }
    // At least one, not exactly one, because other rows may also depend on the size of long.
    EXPECT_GE(unknown.summary[1].not_judged, 1u);
}

// The lines of a transcript that say `=> WORD ...` on rows of the table, for counting findings independently.
std::size_t lines_saying(const Transcript& t, const std::string& word)
{
    std::size_t n = 0;
    for (std::string_view line : t.lines) {
        // The word is searched for together with its arrow and a space after it, so a longer word
        // that begins the same way does not count. What stands before the arrow must then be a
        // label of the table.
        const std::size_t arrow = line.find(" => " + word + " ");
        if (arrow == std::string::npos)
            continue;
        for (const LineRow& row : line_table(Probe::Extended))
            if (row.label == line.substr(0, arrow)) {
                // Counted once and left, so that a line adds at most one to the total.
                ++n;
                break;
            }
    }
    return n;
}

TEST(ExtendedComparison, CrashedAndAbsentCallsAreFindingsOfTheirOwn)
{
    const Comparison c =
        compare_transcripts({extended("glibc-x86_64"), extended("dietlibc-x86_64"), extended("klibc-x86_64")});
    ASSERT_EQ(c.probe, Probe::Extended);
    // The expected numbers are taken from the transcript text by lines_saying and not from
    // call_finding, so the summary is checked against a second way of counting.
    const std::size_t crashed = lines_saying(c.transcripts[1], "crashed");
    const std::size_t absent = lines_saying(c.transcripts[2], "absent");
    ASSERT_GE(crashed, 1u) << "dietlibc crashes on %f of 1e300";
    ASSERT_GE(absent, 1u) << "klibc lacks strtod";
    EXPECT_EQ(c.summary[1].crashed, crashed);
    EXPECT_EQ(c.summary[2].absent, absent);
    // The counts cannot be negative, so a sum of zero means that each of the three is zero.
    EXPECT_EQ(c.summary[0].crashed + c.summary[0].absent + c.summary[2].crashed, 0u);
    std::size_t violations = 0;
    for (const Row& row : c.rows) {
        for (std::size_t k = 0; k < c.size(); ++k) {
            // Recounts the violations of klibc alone, the column with index 2, from the judgements
            // of the rows. The total is held against its summary after the loop.
            violations += k == 2 && row.judgement(k) == Judgement::Violates;
            if (row.finding(k) == CallFinding::Crashed) {
                // A crash follows the class of the row: where the behaviour is undefined it is no
                // violation, and in any other class it is one.
                EXPECT_EQ(row.judgement(k), row.line->posix.standard == Standard::Undefined ? Judgement::Undefined
                                                                                            : Judgement::Violates)
                    << row.label();
            }
            if (row.finding(k) == CallFinding::Absent) {
                EXPECT_EQ(row.judgement(k), Judgement::Absent) << row.label();
            }
        }
    }
    EXPECT_EQ(c.summary[2].violations, violations) << "an absent routine is no violation";
    for (const LibrarySummary& s : c.summary) {
        EXPECT_FALSE(s.end_missing);
        EXPECT_EQ(s.rest_lost, 0u);
    }
}

TEST(ExtendedComparison, ALostRestIsCountedNotJudgedRowByRow)
{
    Transcript cut = extended("glibc-x86_64");
    std::vector<std::string> lines = line_strings(cut);
    // The run is cut at the first sscanf line. Everything from there on is dropped, the closing
    // line too, so the shortened transcript has a lost rest and no end.
    const auto sscanf_line = std::find_if(lines.begin(), lines.end(),
                                          [](std::string_view l) { return l.rfind("sscanf(", 0) == 0; });
    ASSERT_NE(sscanf_line, lines.end());
    lines.erase(sscanf_line, lines.end());
    lines.push_back("rest-lost => call 250 crashed (signal 11 (SIGSEGV)) and the runner passed no argument: the "
                    "rest of the run is lost");
    set_lines(cut, lines);
    // Both columns come from one sample, so the cut one needs a name of its own.
    cut.name = "cut";
    const Comparison c = compare_transcripts({extended("glibc-x86_64"), cut});
    EXPECT_EQ(c.summary[1].rest_lost, 1u);
    EXPECT_TRUE(c.summary[1].end_missing);
    EXPECT_FALSE(c.summary[0].end_missing);
    const Row* scan = comparison_row(c, "sscanf(\"0x\", \"%x\", &a)");
    ASSERT_TRUE(scan);
    // The complete run violates this row, which gives the next check its meaning: the cut run has
    // the same library behind it, yet gets no judgement here.
    EXPECT_EQ(scan->judgement(0), Judgement::Violates);
    EXPECT_EQ(scan->judgement(1), Judgement::None) << "a line the run never wrote is not judged";
    // Strictly fewer, because the sscanf row just looked at is a violation in the full run and was
    // lost in the cut one.
    EXPECT_LT(c.summary[1].violations, c.summary[0].violations);
}

// The first row of the table whose class is annex-f.
const LineRow* first_annex_f_row()
{
    for (const LineRow& row : line_table(Probe::Extended))
        if (row.posix.standard == Standard::AnnexF)
            return &row;
    ADD_FAILURE() << "the extended table has no annex-f row";
    return nullptr;
}

TEST(ExtendedComparison, AnnexFBindsOnlyTheLibrariesHeldToIt)
{
    // 2.5 lies midway between 2 and 3, so the result shows how ties are rounded. The class of this
    // row decides whether a wrong answer violates or only departs.
    const LineRow* tie = row_labelled("snprintf(buf, sizeof buf, \"%.0f\", 2.5)");
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->posix.standard, Standard::AnnexF) << "F.5: correctly rounded; 7.21.6.1p13 only recommends it";
    const LineRow* row = first_annex_f_row();
    ASSERT_TRUE(row);
    const std::string label(row->label);
    // Text that no number formats to, so the row is sure to miss its expectation, and the only
    // open question is how severely that is judged.
    Transcript away = with_result(extended("glibc-x86_64"), label, "errno=0 ret=0 out=[wrong\\x00] guards=ok");
    away.name = "away";
    // The same lines under a second name. In the strict comparison one copy is held to Annex F and
    // the other is not, so a difference in judgement can come from that option alone.
    Transcript other = away;
    other.name = "other";
    const Comparison loose = compare_transcripts({extended("glibc-x86_64"), away, other});
    CompareOptions held;
    held.annex_f = {"other"};
    const Comparison strict = compare_transcripts({extended("glibc-x86_64"), away, other}, held);
    EXPECT_EQ(comparison_row(loose, label)->judgement(2), Judgement::Departs);
    EXPECT_EQ(comparison_row(strict, label)->judgement(2), Judgement::Violates);
    EXPECT_EQ(comparison_row(strict, label)->judgement(1), Judgement::Departs);
    // One row changed sides, so the library held to Annex F has one violation more than in the
    // loose comparison.
    EXPECT_EQ(strict.summary[2].violations, loose.summary[2].violations + 1);
    // The copies differ from glibc in a single row, where glibc conforms, so their departures
    // exceed its count by one.
    EXPECT_EQ(loose.summary[2].departures, loose.summary[0].departures + 1);
    CompareOptions unknown;
    // A name that belongs to no column is an input error and is not passed over in silence, so a
    // misspelt library cannot go unnoticed.
    unknown.annex_f = {"nobody"};
    EXPECT_THROW(compare_transcripts({extended("glibc-x86_64"), away}, unknown), InputError);
}

// The first probe's locale rows are summarised per library where they differ as the locale allows; the
// extended probe's have no such summary, so they are listed.
TEST(ExtendedComparison, LocaleRowsThatDifferAreListed)
{
    // A locale row and another library's answer there that conforms too: glibc's text between its last
    // brackets replaced (strerror's message, say).
    const Transcript glibc = extended("glibc-x86_64");
    const Facts facts = facts_of(glibc);
    const LineRow* locale = nullptr;
    std::string result;
    for (const LineRow& row : line_table(Probe::Extended)) {
        // Once a suitable row is found the remaining ones are passed over, so the first in table
        // order is used.
        if (locale || row.posix.standard != Standard::Locale)
            continue;
        for (const std::string& line : line_strings(glibc)) {
            // The last opening and closing brackets mark the text to replace: "f(x) => ret=0
            // out=[abc] guards=ok" becomes "f(x) => ret=0 out=[another library's text] guards=ok".
            // Lines of other rows and lines without such a pair are skipped.
            const std::size_t open = line.rfind('['), close = line.rfind(']');
            if (line.rfind(std::string(row.label) + " => ", 0) != 0 || open == std::string::npos || close < open)
                continue;
            const std::string other = line.substr(0, open + 1) + "another library's text" + line.substr(close);
            std::optional<ExpectedPattern> pattern;
            if (!row.posix.expected.empty())
                pattern = parse_pattern(row.posix.expected);
            // A locale row may still fix some of its fields, so the altered line is judged first
            // and used only if it conforms. Otherwise the test would be looking at a violation,
            // which is another matter.
            if (judge_extended(row, row.posix, pattern, other, facts, false) == Judgement::Conforms) {
                locale = &row;
                // The label and the four characters of " => " are cut off, because with_result
                // puts them back.
                result = other.substr(row.label.size() + 4);
            }
        }
    }
    ASSERT_TRUE(locale) << "no locale row where another text conforms in the extended table";
    Transcript other = with_result(glibc, std::string(locale->label), result);
    other.name = "other";
    const Comparison c = compare_transcripts({glibc, other});
    const Row* row = comparison_row(c, std::string(locale->label));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->judgement(1), Judgement::Conforms);
    // Both libraries conform, and yet the row matters under the default options, because the two
    // texts differ.
    EXPECT_TRUE(row_matters(c, *row, RenderOptions{}));
    std::ostringstream text;
    render_text(text, c, RenderOptions{});
    EXPECT_NE(text.str().find("[" + result + "]"), std::string::npos) << text.str();
}

struct ProbeCase {
    const char* first_line;
    Probe probe;
    // Empty when the first line has no version that can be read as a whole number.
    std::optional<long long> version;
};

TEST(TellingProbesApart, ByTheFirstLine)
{
    // Two decisions are made one after the other. The probe is told by the complete first word, so
    // "libc-probe-extendedness" belongs to the first probe. The version is read after that, so
    // "1x" leaves the probe extended but gives no version.
    const ProbeCase cases[] = {
        {"libc-probe-extended 1", Probe::Extended, 1},
        {"libc-probe-extended 27", Probe::Extended, 27},
        {"libc-probe-extended", Probe::Extended, std::nullopt},
        {"libc-probe-extended 1x", Probe::Extended, std::nullopt},
        {"libc-probe-extendedness", Probe::First, std::nullopt},
        {"i= 0 isdigit=0 iscntrl=2 isprint=0", Probe::First, std::nullopt},
    };
    for (const ProbeCase& c : cases) {
        const ProbeOf of = probe_of(named("x", {c.first_line, "end"}));
        EXPECT_EQ(of.probe, c.probe) << c.first_line;
        EXPECT_EQ(of.version, c.version) << c.first_line;
    }
    // A transcript without lines gives no ground for either probe, and known says so.
    EXPECT_FALSE(probe_of(named("x", {})).known);
    // The ending ".extended.txt" is dropped as one piece for the extended probe only. For the
    // first probe just ".txt" goes, and a plain ".txt" name works for both.
    EXPECT_EQ(column_name_for("/m/glibc-x86_64.extended.txt", Probe::Extended), "glibc-x86_64");
    EXPECT_EQ(column_name_for("/m/glibc-x86_64.extended.txt", Probe::First), "glibc-x86_64.extended");
    EXPECT_EQ(column_name_for("/m/musl.txt", Probe::Extended), "musl");
}

TEST(TellingProbesApart, RefusesMixedProbesAndOtherVersionsNamingTheFiles)
{
    TempDir dir;
    const int version = extended_table_version();
    Transcript later = extended("glibc-x86_64");
    std::vector<std::string> lines = line_strings(later);
    // One more than the table's own version, so this stays a different version however the table
    // moves on. The header is the first line of the transcript.
    lines[0] = std::string(kExtendedHeader) + " " + std::to_string(version + 1);
    set_lines(later, lines);
    const std::string later_path = dir.write("later.extended.txt", join_lines(later));
    CommandResult r = compare({extended_path("glibc-x86_64"), later_path});
    // Status 2 stands for refused input throughout these tests, while 1 means that the comparison
    // ran and had something to report.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(later_path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("libc-probe-extended " + std::to_string(version + 1)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("version " + std::to_string(version)), std::string::npos) << r.err;
    // A refusal writes its message to the error stream and leaves the output empty, so a script
    // reading the output gets no half report.
    EXPECT_TRUE(r.out.empty());

    const std::string first = sample_path("libraries/glibc-x86_64.txt");
    r = compare({first, extended_path("musl-x86_64"), extended_path("glibc-x86_64")});
    EXPECT_EQ(r.status, 2) << r.err;
    // Every file is named, not just the odd one out, because the command cannot know which of them
    // the user meant.
    for (const std::string& file : {first, extended_path("musl-x86_64"), extended_path("glibc-x86_64")})
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("mix the two probes"), std::string::npos) << r.err;

    // An empty file is no transcript of either probe, and is refused as such.
    const std::string empty = dir.write("empty.extended.txt", "");
    r = compare({"--format", "json", extended_path("glibc-x86_64"), empty});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(empty + ": is empty"), std::string::npos) << r.err;

    // The option is refused for transcripts of the first probe, and below for a name that is not
    // among the libraries given.
    r = compare({"--annex-f", "glibc-x86_64", first, sample_path("libraries/musl-x86_64.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--annex-f"), std::string::npos) << r.err;
    r = compare({"--annex-f", "nobody", extended_path("glibc-x86_64"), extended_path("musl-x86_64")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nobody"), std::string::npos) << r.err;
}

TEST(ExtendedCommand, EveryFormatCountsTheFindingsPerLibrary)
{
    const std::vector<std::string> files = {extended_path("glibc-x86_64"), extended_path("glibc-i386"),
                                            extended_path("dietlibc-x86_64"), extended_path("klibc-x86_64")};
    // Built from the same samples in the same order as files, so summary[k] belongs to the k-th
    // file. Expected counts are taken from here and not written as constants, which keeps the test
    // valid when the table grows.
    const Comparison c = compare_transcripts(
        {extended("glibc-x86_64"), extended("glibc-i386"), extended("dietlibc-x86_64"), extended("klibc-x86_64")});
    std::vector<std::string> args = {"--format", "json"};
    args.insert(args.end(), files.begin(), files.end());
    CommandResult r = compare(args);
    ASSERT_EQ(r.status, 1) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["probe"], "libc-probe-extended");
    EXPECT_EQ(doc["probe_version"], extended_table_version());
    EXPECT_EQ(doc["libraries"], nlohmann::json({"glibc-x86_64", "glibc-i386", "dietlibc-x86_64", "klibc-x86_64"}));
    EXPECT_EQ(doc["summary"]["dietlibc-x86_64"]["crashed"], c.summary[2].crashed);
    EXPECT_EQ(doc["summary"]["klibc-x86_64"]["absent"], c.summary[3].absent);
    EXPECT_EQ(doc["summary"]["klibc-x86_64"]["violations"], c.summary[3].violations);
    EXPECT_EQ(doc["summary"]["dietlibc-x86_64"]["departures"], c.summary[2].departures);
    bool crashed_row = false;
    // The arrays of a row follow the order of the libraries, so index 2 is dietlibc. Not every row
    // need carry findings, so the key is looked for first.
    for (const auto& row : doc["rows"])
        if (row.contains("findings") && row["findings"][2] == "crashed")
            crashed_row = row["judgements"][2] == "violates" || row["standard"] == "undefined";
    EXPECT_TRUE(crashed_row) << "a crashed row carries its finding and judgement";

    args = files;
    r = compare(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("departs from recommended practice"), std::string::npos);
    // The mark after the bracket belongs to the text searched for: the crash must be shown and
    // flagged, not just printed.
    EXPECT_NE(r.out.find("crashed signal 11 (SIGSEGV)] !"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[absent strtod]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::to_string(c.violations()) + " violations"), std::string::npos) << r.out;

    args = {"--format", "markdown"};
    args.insert(args.end(), files.begin(), files.end());
    r = compare(args);
    EXPECT_EQ(r.status, 1) << r.err;
    // Markdown would read a bare underscore as markup, so the library's name is expected with a
    // backslash before it.
    const std::string klibc_line = "| klibc-x86\\_64 | no | " + std::to_string(c.summary[3].violations) + " | ";
    EXPECT_NE(r.out.find(klibc_line), std::string::npos) << r.out;

    args = {"--format", "html"};
    args.insert(args.end(), files.begin(), files.end());
    r = compare(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("id=\"extended-findings\""), std::string::npos);
    EXPECT_EQ(r.out.find("<section id=\"classification\">"), std::string::npos) << "the grids are the first probe's";

    // Dietlibc is among the files but not in --only, so its violations must not affect the exit
    // status.
    r = compare({"--fail-on=violations", "--only", "glibc-x86_64,glibc-i386", files[0], files[1], files[2]});
    // The sum is formed before the conditional is applied: the status is 1 if either of the two
    // libraries shown has a violation, else 0.
    EXPECT_EQ(r.status, c.summary[0].violations + c.summary[1].violations ? 1 : 0) << r.err;
}

// JUnit on extended transcripts: the extended table's rows, named after the extended probe, each
// library's failures its violations, and a failure's message the result beside the pattern it is held to.
TEST(ExtendedCommand, JunitNamesTheExtendedProbesRows)
{
    const Comparison c = compare_transcripts({extended("glibc-x86_64"), extended("dietlibc-x86_64")});
    const CommandResult r =
        compare({"--format", "junit", extended_path("glibc-x86_64"), extended_path("dietlibc-x86_64")});
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("<testsuites name=\"libc-probe-extended\""), std::string::npos) << r.out;
    for (std::size_t k = 0; k < c.size(); ++k)
        EXPECT_NE(r.out.find("<testsuite name=\"" + c.library(k) + "\""), std::string::npos) << r.out;
    const std::string extended_case = "<testcase classname=\"libc-probe-extended.";
    std::size_t cases = 0, failures = 0;
    // Walks through the occurrences by searching again one character further on, until nothing is
    // found. The opening bracket and the space after the name keep closing tags out of the count.
    for (std::size_t at = r.out.find("<testcase "); at != std::string::npos; at = r.out.find("<testcase ", at + 1)) {
        ++cases;
        // Compares at the position just found, so each single case must carry the extended probe's
        // class name.
        EXPECT_EQ(r.out.compare(at, extended_case.size(), extended_case), 0) << r.out.substr(at, 120);
    }
    for (std::size_t at = r.out.find("<failure "); at != std::string::npos; at = r.out.find("<failure ", at + 1))
        ++failures;
    // One failure element for each violation of either library; departures from recommended
    // practice must not show up as failures.
    EXPECT_EQ(failures, c.summary[0].violations + c.summary[1].violations);
    EXPECT_GT(cases, 2 * 100u) << "every extended row held to a result is a case, in both suites";
    // A row of the extended table by its number and label, and the result the pattern is matched on.
    const LineRow* hex = row_labelled("sscanf(\"0x\", \"%x\", &a)");
    // The row's number is read from the table, so inserting rows ahead of it does not break the
    // test.
    ASSERT_TRUE(hex);
    // The label stands in an XML attribute, so its quotes and its ampersand are expected in
    // escaped form.
    EXPECT_NE(r.out.find("name=\"" + std::to_string(hex->run_order) + " sscanf(&quot;0x&quot;, &quot;%x&quot;, &amp;a)\""),
              std::string::npos) << r.out;
    // The expectation is printed as the pattern is written, with its {*} left in place. glibc
    // converted "0x" and returned 1 where the pattern asks for 0.
    EXPECT_NE(r.out.find("wrote [errno=0 ret=1 a=0 guards=ok], expected [errno={*} ret=0 a=unset guards=ok]"),
              std::string::npos) << r.out;
}

// The extended probe's lines escape their own bytes: every format shows them as written, and a byte
// libc-compare must escape in such a line (a damaged one) as \x{HH}, which the probe never writes;
// JSON carries the line exactly; the first probe's raw lines keep their backslashes doubled.
TEST(ExtendedCommand, EveryFormatShowsTheProbesEscapesAsWritten)
{
    TempDir dir;
    const std::string label = "snprintf(buf, sizeof buf, \"%f\", 0.0)";
    // The damaged result holds one real byte of value 1, followed by the four characters of the
    // probe's own escape. A report must treat the two differently.
    const std::string damaged =
        dir.write("damaged.extended.txt",
                  join_lines(with_result(extended("glibc-x86_64"), label, "errno=0 ret=8 out=[\x01\\x00] guards=ok")));
    struct Case {
        const char* format;
        std::string as_written, damaged;
    };
    // Each format has two texts to find: the undamaged result with its escape unchanged, and the
    // damaged one with the raw byte written in braces.
    const Case cases[] = {
        {"text", "[errno=0 ret=8 out=[0.000000\\x00] guards=ok]", "[errno=0 ret=8 out=[\\x{01}\\x00] guards=ok]"},
        {"markdown", "`[errno=0 ret=8 out=[0.000000\\x00] guards=ok]`", "`[errno=0 ret=8 out=[\\x{01}\\x00] guards=ok]`"},
        {"html", "<code>[errno=0 ret=8 out=[0.000000\\x00] guards=ok]</code>",
         "<code>[errno=0 ret=8 out=[\\x{01}\\x00] guards=ok]</code>"},
    };
    for (const Case& test : cases) {
        const CommandResult r = compare({"--format", test.format, "--all", extended_path("glibc-x86_64"), damaged});
        ASSERT_EQ(r.status, 1) << test.format << r.err;
        EXPECT_NE(r.out.find(test.as_written), std::string::npos) << test.format << r.out;
        EXPECT_NE(r.out.find(test.damaged), std::string::npos) << test.format << r.out;
        // Searched for in the whole output, so no row of the report may show the probe's backslash
        // doubled.
        EXPECT_EQ(r.out.find("\\\\x00"), std::string::npos) << test.format << ": a doubled backslash";
    }
    const CommandResult r = compare({"--format", "json", extended_path("glibc-x86_64"), damaged});
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(" => errno=0 ret=8 out=[\\u0001\\\\x00] guards=ok\""), std::string::npos)
        << "JSON's own escapes: the line exactly " << r.out;

    // The first probe's lines are raw bytes: a backslash in one is doubled, so a reader tells it from an escape.
    Transcript glibc = split_transcript(fixture("glibc.txt"));
    std::vector<std::string> lines = line_strings(glibc);
    // The index is checked before the line is replaced, so a fixture with another layout stops the
    // test here and does not have some other line overwritten.
    ASSERT_EQ(lines[256].rfind("atoi=", 0), 0u) << lines[256];
    lines[256] = "atoi=\\x00";
    set_lines(glibc, lines);
    const std::string first = dir.write("backslash.txt", join_lines(glibc));
    const CommandResult raw = compare({fixture_path("glibc.txt"), first});
    // Here the doubled backslash is wanted, the opposite of what was asked of the extended probe's
    // lines above.
    EXPECT_NE(raw.out.find("[\\\\x00]"), std::string::npos) << raw.out;
}

TEST(ExtendedCommand, GroupsPortingAndRecords)
{
    TempDir dir;
    const std::string glibc = extended_path("glibc-x86_64"), klibc = extended_path("klibc-x86_64");
    CommandResult r = compare({"--group", "classification", "--all", glibc, klibc});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("isalpha(c) for c = EOF, 0..255"), std::string::npos) << r.out;
    // The chosen group must shut out the others even with --all, so no strtod row may appear.
    EXPECT_EQ(r.out.find("strtod("), std::string::npos) << r.out;
    EXPECT_EQ(compare({"--group", "radix round trip", glibc, klibc}).status, 2) << "the first probe's group";

    r = compare({"--reference", "klibc-x86_64", "--format", "json", glibc, klibc});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["reference"], "klibc-x86_64");

    r = compare({"--from", "glibc-x86_64", "--to", "klibc-x86_64", glibc, klibc});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("porting from glibc-x86_64 to klibc-x86_64"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[absent strtod]  absent"), std::string::npos) << r.out;

    // A record beside the transcript that holds the library to Annex F turns its departure into a violation.
    const LineRow* row = first_annex_f_row();
    ASSERT_TRUE(row);
    const std::string away =
        join_lines(with_result(extended("glibc-x86_64"), std::string(row->label), "errno=0 ret=0 out=[wrong\\x00] guards=ok"));
    // The column name is derived from the file name, so this transcript is called "held" in the
    // option and in the summary below.
    const std::string path = dir.write("held.extended.txt", away);
    // Runs the command afresh on the same two files and returns the summary of the altered one.
    // The files are read again on each call, so what lies in the directory at that moment counts.
    auto summary_of = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--format", "json"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(glibc);
        args.push_back(path);
        const CommandResult run = compare(args);
        EXPECT_EQ(run.status, 1) << run.err;
        return nlohmann::json::parse(run.out)["summary"]["held"];
    };
    const nlohmann::json loose = summary_of({});
    const nlohmann::json by_option = summary_of({"--annex-f", "held"});
    // Written only after the first two runs, because it would hold the library to Annex F in them
    // too. The third run passes no option and can learn of it from this file alone.
    dir.write("held.json", "{\"schema_version\": 1, \"annex_f\": true}");
    const nlohmann::json by_record = summary_of({});
    // The altered row moves from one count to the other: one violation more and one departure
    // fewer.
    EXPECT_EQ(by_option["violations"].get<int>(), loose["violations"].get<int>() + 1);
    EXPECT_EQ(by_option["departures"].get<int>(), loose["departures"].get<int>() - 1);
    // The summaries are compared whole, so the record must have the same effect as the option in
    // every count and not only in the two checked above.
    EXPECT_EQ(by_record, by_option);
}

}  // namespace
