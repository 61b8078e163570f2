// The checks that read the line table's verdicts and shapes, on made-up rows where each can fail.
#include <gtest/gtest.h>

#include "line_verdicts.h"

namespace {

// Fills in only what these tests need; group and run order are not set, so such a row does not
// suit rows_of or a lookup by run order. The callers pass string literals, whose storage lasts for
// the whole run.
LineRow made_up_row(const char *label, const char *call, const char *results, const char *expected)
{
    LineRow row;
    row.label = label;
    row.call = call;
    row.results = results;
    row.posix.standard = Standard::Fixed;
    row.posix.expected = expected;
    return row;
}

// The text in broken is compared whole, including the reason in parentheses, so rewording a
// message in broken_rule means changing it here too.
struct rule_case {
    const char *rule;
    const char *line;
    const char *broken;  // what broken_rule names; empty when the line keeps the rule
};

// Most breaking cases differ from a passing one in a single value. 2048 and -1 both count as true,
// because the rules ask only for zero or nonzero. The later cases cover a missing field, a value
// that is no number, an unknown requirement and clauses that cannot be read.
const rule_case rule_cases[] = {
    {"isdigit=0 iscntrl=nonzero isprint=0", "i= 0 isdigit=0 iscntrl=2 isprint=0", ""},
    {"isdigit=0 iscntrl=nonzero isprint=0", "i= 0 isdigit=0 iscntrl=0 isprint=0", "iscntrl=nonzero"},
    {"isdigit=nonzero iscntrl=0 isprint=nonzero", "i=30 isdigit=2048 iscntrl=0 isprint=-1", ""},
    {"isdigit=nonzero iscntrl=0 isprint=nonzero", "i=30 isdigit=2048 iscntrl=0 isprint=0", "isprint=nonzero"},
    {"isdigit=0 iscntrl=any isprint=any; not both iscntrl and isprint", "i=80 isdigit=0 iscntrl=1 isprint=0", ""},
    {"isdigit=0 iscntrl=any isprint=any; not both iscntrl and isprint", "i=80 isdigit=0 iscntrl=1 isprint=1",
     "not both iscntrl and isprint"},
    {"isdigit=0 iscntrl=any isprint=any", "i=80 isdigit=4 iscntrl=0 isprint=0", "isdigit=0"},
    {"isdigit=0", "i=80 iscntrl=0", "isdigit=0 (the line shows no number for isdigit)"},
    {"isdigit=0", "i=80 isdigit=zero", "isdigit=0 (the line shows no number for isdigit)"},
    {"isdigit=small", "i=80 isdigit=0", "isdigit=small (not understood)"},
    {"isdigit=0; perhaps iscntrl", "i=80 isdigit=0 iscntrl=0", "perhaps iscntrl (not understood)"},
    {"isdigit=0; not both iscntrl and isprint", "i=80 isdigit=0 iscntrl=1",
     "not both iscntrl and isprint (not understood, or the line lacks a field's number)"},
};

}  // namespace

TEST(LineVerdicts, ClassificationRulesCompareTruth)
{
    for (const rule_case &c : rule_cases)
        EXPECT_EQ(broken_rule(c.rule, c.line), c.broken) << c.rule << " on '" << c.line << "'";
}

// The same i is shown once in decimal and once in hex, and both must give the same line: -291 as a
// 32-bit int has the bits fffffedd.
TEST(LineVerdicts, PlaceholdersTakeTheValueThePreviousLineShowed)
{
    // The two previous rows differ in the results column as well as the format, and it is that
    // column which picks base 10 or 16.
    LineRow previous_dec = made_up_row("x", "printf(\"x n=%d i=%d\\n\", n, i)", "n:count i:dec", "x");
    LineRow previous_hex = made_up_row("x", "printf(\"x n=%d i=%x\\n\", n, i)", "n:count i:hex", "x");
    LineRow row = made_up_row("y", "printf(\"y i=%d\\n\", i)", "i:dec", "y n=0 i={i} ({i:x})");
    std::string problem;
    EXPECT_EQ(expected_line(row, &previous_dec, "x n=1 i=-291", problem), "y n=0 i=-291 (fffffedd)");
    EXPECT_EQ(problem, "");
    EXPECT_EQ(expected_line(row, &previous_hex, "x n=1 i=fffffedd", problem), "y n=0 i=-291 (fffffedd)");
    EXPECT_EQ(problem, "");

    // From here on each call is meant to fail, and only the message is checked.
    expected_line(row, &previous_dec, "x n=1", problem);
    EXPECT_EQ(problem, "the previous line shows no value of i");
    // expected_line leaves problem alone when it succeeds, so a message left from the call before
    // would satisfy the next check by itself.
    problem.clear();
    // The leading 12 is readable, but the leftover z makes the whole value invalid.
    expected_line(row, &previous_dec, "x n=1 i=12z", problem);
    EXPECT_NE(problem, "");
    problem.clear();
    expected_line(row, nullptr, "", problem);
    EXPECT_EQ(problem, "the first line has no previous line");
    problem.clear();
    // This row's expected text is a plain "x", so the null previous row is never looked at.
    EXPECT_EQ(expected_line(previous_dec, nullptr, "", problem), "x") << "no placeholder, nothing to read";
    EXPECT_EQ(problem, "");
}

// "x=%d" checks that the last printf is used and not the sscanf before it, and that %% counts as a
// literal percent sign. "d    =:" ends right where the conversion begins, so nothing is added.
// "other" disagrees with its format, and the last case has no format; both return the label alone.
TEST(LineVerdicts, FixedStartRunsFromTheLabelToTheNextConversion)
{
    struct start_case {
        const char *label;
        const char *call;
        const char *start;
    } const cases[] = {
        {"i= 0", "printf(\"i=%2x isdigit=%d\\n\", 0x00, isdigit(0x00))", "i= 0 isdigit="},
        {"x=%d", "strcpy(s, \"x\"); n = sscanf(s, \"x=%d\", &i); printf(\"x=%%d s=%s n=%d\\n\", s, n)", "x=%d s="},
        {"d    =:", "printf(\"d    =:%d:\\n\", 1945)", "d    =:"},
        {"--v--", "printf(\"--v--\\n\")", "--v--"},
        {"other", "printf(\"d    =:%d:\\n\", 1945)", "other"},
        {"no printf", "atoi(\"1\")", "no printf"},
    };
    for (const start_case &c : cases)
        EXPECT_EQ(fixed_start(made_up_row(c.label, c.call, "", "")), c.start) << c.call;
}

TEST(LineVerdicts, CLiteralsRoundTrip)
{
    // The last text takes the octal branch from both sides: below the space, at 0x7f and above it,
    // written as \001, \177 and \377.
    const std::string texts[] = {"", "plain", "a \"quoted\" \\ line\n", std::string("\x01\x7f\xff", 3)};
    for (const std::string &text : texts) {
        std::string code = "f(" + c_literal(text) + ")";
        // Index 2 is the opening quote, just after "f(". Finding ")" at pos afterwards shows that
        // the reader stopped right behind the closing quote.
        size_t pos = 2;
        std::string back;
        ASSERT_TRUE(read_c_literal(code, pos, back)) << code;
        EXPECT_EQ(back, text) << code;
        EXPECT_EQ(code.substr(pos), ")") << code;
    }
    size_t pos = 0;
    std::string ignored;
    EXPECT_FALSE(read_c_literal("\"unterminated", pos, ignored));
}
