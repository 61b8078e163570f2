// Shape of the extended probe's transcript on any library, as cmake/run-extended writes it: header,
// target facts, one well-formed line per call (or its crashed or absent mark), and `end`.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "extended_run.h"

namespace {

// Checks the transcript's form rather than the library's answers, so it holds for whatever library
// the probe was built with. The tests share the single run kept by extended_run and split its
// output into lines. The first test checks the header and facts, the second the ending and exit
// status, and the last two use body_lines to reach the calls. There result_problem returns an
// empty string for a well-formed result and otherwise a description of what is wrong.
const char *const fact_names[] = {
    "CHAR_BIT", "char_is_signed", "sizeof(short)", "sizeof(int)", "sizeof(long)", "sizeof(long long)",
    "sizeof(size_t)", "sizeof(ptrdiff_t)", "sizeof(intmax_t)", "sizeof(wchar_t)", "sizeof(void *)",
    "DBL_MANT_DIG", "LDBL_MANT_DIG", "FLT_EVAL_METHOD", "__STDC_IEC_559__"};
const size_t fact_count = sizeof fact_names / sizeof fact_names[0];

bool starts_with(const std::string &text, const std::string &prefix)
{
    // compare clamps the length to the text, so a text shorter than the prefix gives false and
    // does not throw.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The lines after the header and the facts.
std::vector<std::string> body_lines()
{
    std::vector<std::string> lines = transcript_lines(extended_run().out);
    // Also keeps the iterator arithmetic below in range when the run stopped early.
    if (lines.size() <= 1 + fact_count)
        return {};
    return std::vector<std::string>(lines.begin() + 1 + fact_count, lines.end());
}

bool is_call_line(const std::string &line)
{
    // A rest-lost line has an arrow too, but it reports the end of the run and not a call.
    return line.find(" => ") != std::string::npos && !starts_with(line, "rest-lost => ");
}

// Bracketed text as the probe's writer escapes it: printable ASCII, a doubled backslash, \xNN.
bool escaped_well(const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f)
            return false;
        if (c != '\\')
            continue;
        // Both backslashes are consumed together, so the second is not taken for the start of
        // another escape: in \\x4 the x4 is plain text.
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            i++;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                   isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// What may follow a call's label and " =>": a crashed or absent mark, a class sweep, or fields.
std::string result_problem(const std::string &result)
{
    // These patterns start with a space because the caller cuts the line right after " =>".
    static const std::regex crashed(R"( crashed (signal [0-9]+ \([A-Za-z0-9_]+\)|exit status -?[0-9]+|hung past [0-9.]+ s))");
    static const std::regex absent(R"( absent [^ ]+)");
    static const std::regex sweep(R"(( 0x[0-9a-f]+(-0x[0-9a-f]+)?(:[+-][0-9]+)?)* EOF=(true|false|-?[0-9]+))");
    // A bracketed value ends at the first ] followed by another field or the end of the line, so a
    // text may itself contain brackets: " out=[a]b] guards=ok" gives the value [a]b].
    static const std::regex field(R"(^ (errno|ret|out|guards|end|a|b|c|n|s)=(\[.*?\](?= [a-z]+=|$)|[^ \[]+))");
    static const std::regex errno_value(R"(0|[A-Z]+\([0-9]+\)|\?\(-?[0-9]+\))");
    static const std::regex plain_value(R"(-?[0-9]+|[0-9a-f]+|unset|null|\+[0-9]+|ok|damaged:[0-9a-f]+\|[0-9a-f]+)");
    // These three forms must match the whole result; anything else is read as a list of fields.
    if (std::regex_match(result, crashed) || std::regex_match(result, absent) || std::regex_match(result, sweep))
        return "";
    std::string rest = result;
    std::set<std::string> seen;
    std::smatch match;
    bool has_errno = false;
    // Takes one field at a time off the front. The pattern is anchored there, so stray text
    // between fields is reported and not skipped.
    while (!rest.empty()) {
        if (!std::regex_search(rest, match, field))
            return "unreadable from '" + rest + "'";
        std::string name = match[1];
        std::string value = match[2];
        if (name == "errno") {
            has_errno = true;
            if (!std::regex_match(value, errno_value))
                return "errno '" + value + "' is no errno value";
        } else if (value.front() == '[') {
            // The field pattern guarantees both brackets, so an empty [] leaves a length of zero
            // here.
            if (!escaped_well(value.substr(1, value.size() - 2)))
                return name + "'s text " + value + " is not escaped";
        } else if (!std::regex_match(value, plain_value)) {
            return name + "=" + value + " is no value";
        }
        // match points into rest, which is why name and value were copied out before rest is
        // replaced.
        rest = match.suffix();
    }
    // errno is the one field a result must have; an empty result also ends here, as the loop never
    // ran.
    if (!has_errno)
        return "no errno field";
    return "";
}

}  // namespace

TEST(ExtendedTranscript, StartsWithItsHeaderAndTheTargetFacts)
{
    std::vector<std::string> lines = transcript_lines(extended_run().out);
    // Fatal, because the loop below indexes a line for every fact.
    ASSERT_GT(lines.size(), fact_count + 1) << extended_run().err;
    EXPECT_EQ(lines[0], "libc-probe-extended 1");
    static const std::regex fact(R"(fact (.+) => (-?[0-9]+))");
    for (size_t k = 0; k < fact_count; k++) {
        std::smatch match;
        const std::string &line = lines[1 + k];
        ASSERT_TRUE(std::regex_match(line, match, fact)) << "line " << k + 2 << " '" << line << "' is no fact";
        EXPECT_EQ(match[1], fact_names[k]) << "line " << k + 2;
        long value = std::stol(match[2]);
        std::string name = fact_names[k];
        // The final branch is left with the two mantissa sizes; 24 bits is the precision of an
        // IEEE single, so a target whose double is no wider than float still passes.
        if (name == "CHAR_BIT")
            EXPECT_EQ(value, 8);
        else if (starts_with(name, "sizeof("))
            EXPECT_TRUE(value == 1 || value == 2 || value == 4 || value == 8 || value == 16) << line;
        else if (name == "char_is_signed" || name == "__STDC_IEC_559__")
            EXPECT_TRUE(value == 0 || value == 1) << line;
        else if (name == "FLT_EVAL_METHOD")
            EXPECT_TRUE(value >= -1 && value <= 2) << line;
        else
            EXPECT_GE(value, 24) << line;
    }
}

// The wrapper's status says whether the transcript is whole; a run it could not finish says why.
TEST(ExtendedTranscript, EndsWithEndOrSaysTheRestWasLost)
{
    const child_result &run = extended_run();
    std::vector<std::string> lines = transcript_lines(run.out);
    ASSERT_FALSE(lines.empty()) << run.err;
    // Checked on the raw output, since transcript_lines accepts a last line with or without its
    // newline.
    EXPECT_EQ(run.out.back(), '\n') << "the last line has no newline";
    if (lines.back() == "end") {
        EXPECT_EQ(run.exit_status, 0) << run.err;
    } else {
        EXPECT_TRUE(starts_with(lines.back(), "rest-lost => ")) << "last line '" << lines.back() << "'";
        EXPECT_EQ(run.exit_status, 1) << run.err;
    }
    for (size_t k = 0; k + 1 < lines.size(); k++)
        EXPECT_NE(lines[k], "end") << "an end line before the last, at line " << k + 1;
}

TEST(ExtendedTranscript, EveryCallLineIsWellFormed)
{
    std::vector<std::string> lines = body_lines();
    ASSERT_FALSE(lines.empty());
    size_t calls = 0;
    for (size_t k = 0; k < lines.size(); k++) {
        const std::string &line = lines[k];
        if (line == "end" || starts_with(line, "rest-lost => ") || starts_with(line, "printf: "))
            continue;
        // Searched without a trailing space, so a line with nothing after its arrow still reaches
        // result_problem. For "c1 => errno=0 ret=1" the part passed on is " errno=0 ret=1".
        size_t arrow = line.find(" =>");
        ASSERT_NE(arrow, std::string::npos) << "'" << line << "' is no call line";
        EXPECT_GT(arrow, 0u) << "'" << line << "' has no label";
        EXPECT_EQ(result_problem(line.substr(arrow + 3)), "") << "in '" << line << "'";
        calls++;
    }
    // Every group writes its lines: the count is the probe's whole list of calls.
    EXPECT_GE(calls, 160u);
}

// The labels are what a line table keys on: one line per label, and a printf's own text
// comes just before the line that reports its return value.
TEST(ExtendedTranscript, LabelsAreUniqueAndPrintfTextPrecedesItsReport)
{
    std::vector<std::string> lines = body_lines();
    std::set<std::string> labels;
    for (size_t k = 0; k < lines.size(); k++) {
        const std::string &line = lines[k];
        if (!is_call_line(line) || starts_with(line, "printf: "))
            continue;
        std::string label = line.substr(0, line.find(" =>"));
        // insert's second is false when the label was already in the set.
        EXPECT_TRUE(labels.insert(label).second) << "label '" << label << "' appears twice";
        // A crashed or absent printf has no ret field, and no text is then required before it.
        bool reported = line.find(" ret=") != std::string::npos;
        if (starts_with(label, "printf(") && reported) {
            ASSERT_GT(k, 0u);
            EXPECT_TRUE(starts_with(lines[k - 1], "printf: ")) << "no printf text before '" << line << "'";
        }
    }
}
