// Lines whose content the C and POSIX definitions fix, checked on a library that follows them.
#include <gtest/gtest.h>

#include "expected_labels.h"
#include "probe_runner.h"

namespace {

struct fixed_line {
    size_t number;  // 1-based, in a complete transcript
    const char *text;
};

const fixed_line fixed_lines[] = {
    {1, "i= 0 isdigit=0 "},          // code 0: a space and one digit
    {11, "i= a isdigit=0 "},
    {16, "i= f isdigit=0 "},
    {17, "i=10 isdigit=0 "},
    {256, "i=ff isdigit=0 "},
    {257, "atoi=0"},                 // atoi stops at the x
    {259, "10s    :hello, world:"},  // a width below the length never truncates
    {260, "10.0s  :          :"},    // precision 0 prints nothing
    {261, ".10s   :hello, wor:"},
    {264, "-10.0s :          :"},
    {269, "15.10s :     hello, wor:"},
    {270, "-15.10s:hello, wor     :"},
    {271, "-5.10s:hello, wor:"},
    {278, "05d  =:01945:"},
    {279, "05d  =:-1945:"},          // the sign counts toward the width
    {287, ".7d  =:-0001945:"},
    {305, " 010d=: 000001945:"},
    {313, "-010d =:1945      :"},    // '-' overrides '0'
    {314, "-010d =:-1945     :"},
    {319, "x    =:799:"},
    {320, "x    =:fffff867:"},       // a negative int as 32-bit unsigned
    {321, "+x    =:799:"},           // '+' and ' ' act on signed conversions only
    {322, "+x    =:fffff867:"},
    {323, " x    =:799:"},
    {324, " x    =:fffff867:"},
    {325, "#x    =:0x799:"},
    {328, "x=%d s=x=123xyz n=1 i=123"},
    {329, "x=%d s= x=123xyz n=0 i=123"},         // x does not match the leading space
    {331, " x=%d s= x = 123xyz n=0 i=123"},      // = does not match the space before it
    {332, "%x s=     -123xyz     n=1 i=fffffedd"},
    {338, "%2d s=     -123xyz    n=1 i=-1"},     // the sign counts toward the width
    {339, "%2d s=     +123xyz    n=1 i=1"},
    {340, "%2s s=     123xyz     n=1 t=12"},
    {341, "%3x s=     0x123xyz   n=1 i=1"},      // the prefix counts toward the width
    {342, "%c s=     0x123xyz   n=1 c= "},       // %c skips no white space
    {343, "%c s=z    0x123xyz   n=1 c=z"},
    {344, "----------bug fix for Version 22-------------"},
    {345, "scanf %x 80, print %x = 80"},
    {346, "scanf %x 80, print %d = 128"},
    {347, "scanf %d 128, print %x = 80"},
    {348, "scanf %d 128, print %d = 128"},
    {349, "print %x 128 = 80"},
    {350, "print %d 128 = 128"},
};

}  // namespace

TEST(PosixLines, CompleteTranscriptWithEachLabelInPlace)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), size_t{transcript_lines});
    const auto &labels = expected_labels();
    for (size_t k = 0; k < lines.size(); k++)
        EXPECT_EQ(lines[k].substr(0, labels[k].size()), labels[k]) << "line " << k + 1;
}

TEST(PosixLines, FixedLinesShowWhatThePosixDefinitionsRequire)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), size_t{transcript_lines});
    for (const auto &fixed : fixed_lines) {
        const std::string &line = lines[fixed.number - 1];
        std::string expected = fixed.text;
        // Classification rows fix the code column and a false isdigit; the rest is the library's.
        if (fixed.number <= 256)
            EXPECT_EQ(line.substr(0, expected.size()), expected) << "line " << fixed.number;
        else
            EXPECT_EQ(line, expected) << "line " << fixed.number;
    }
}
