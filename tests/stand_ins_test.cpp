// With stand-ins preloaded ahead of the C library, every line they feed shows their answers.
#include <gtest/gtest.h>

#include <cstdio>

#include "line_shapes.h"
#include "probe_runner.h"

namespace {

// The row's own format with the stand-in predicates' answers for its code.
std::string classification_line(const LineRow &row, int code)
{
    std::string format = printf_format(row);
    if (!format.empty() && format.back() == '\n')
        format.pop_back();
    size_t ints = 0, others = 0;
    for (const format_piece &piece : format_pieces(format))
        if (piece.conversion)
            (piece.kind == 'd' || piece.kind == 'x' ? ints : others)++;
    if (ints != 4 || others != 0)  // the format goes to snprintf: it must take exactly these four ints
        return "(the table's format for run order " + std::to_string(row.run_order) + " does not print four ints)";
    char line[96];
    std::snprintf(line, sizeof line, format.c_str(), code, 1000000 + code, 2000000 + code, 3000000 + code);
    return line;
}

// What the scan and radix lines show when strcpy brackets its copy and sscanf
// assigns nothing: each target keeps what an earlier group left in it.
const char *const carried_tail[] = {
    "x=%d s=<x=123xyz> n=4242 i=1945",  // 1945, left by the integer conversions
    "x=%d s=< x=123xyz> n=4242 i=1945",
    " x=%d s=< x=123xyz> n=4242 i=1945",
    " x=%d s=< x = 123xyz> n=4242 i=1945",
    "%x s=<     -123xyz    > n=4242 i=799",
    "%x s=<     +123xyz    > n=4242 i=799",
    "%d s=<     123xyz    > n=4242 i=1945",
    " %d s=<     123xyz    > n=4242 i=1945",
    "%0d s=<     123xyz    > n=4242 i=0",  // reset to 0 just before this probe
    "%2d s=<     123xyz    > n=4242 i=0",
    "%2d s=<     -123xyz   > n=4242 i=0",
    "%2d s=<     +123xyz   > n=4242 i=0",
    "%2s s=<     123xyz    > n=4242 t=",  // t starts empty
    "%3x s=<     0x123xyz  > n=4242 i=0",
    "%c s=<     0x123xyz  > n=4242 c=",  // c starts as a zero byte (appended below)
    "%c s=<z    0x123xyz  > n=4242 c=",
    "----------bug fix for Version 22-------------",
    "scanf %x 80, print %x = 0",
    "scanf %x 80, print %d = 0",
    "scanf %d 128, print %x = 0",
    "scanf %d 128, print %d = 0",
    "print %x 128 = 80",
    "print %d 128 = 128",
};

}  // namespace

TEST(StandIns, EveryFedLineShowsTheStandInsAnswers)
{
    std::vector<std::string> real = split_lines(run_probe().out);
    preloaded_run run = run_with_stand_ins();
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    std::vector<std::string> lines = split_lines(run.result.out);
    ASSERT_EQ(lines.size(), real.size());
    ASSERT_EQ(lines.size(), line_table().size());

    std::vector<const LineRow *> carried = rows_of(Group::Scans);
    for (const LineRow *row : rows_of(Group::Radix))
        carried.push_back(row);
    ASSERT_EQ(carried.size(), std::size(carried_tail));
    size_t carried_next = 0;
    const int first_code_row = rows_of(Group::Classification).front()->run_order;

    for (const LineRow &row : line_table()) {
        size_t k = static_cast<size_t>(row.run_order - 1);
        switch (row.group) {
        case Group::Classification: {
            int code = row.run_order - first_code_row;
            EXPECT_EQ(lines[k], classification_line(row, code)) << "run order " << row.run_order;
            break;
        }
        case Group::Parse:
            EXPECT_EQ(lines[k], "atoi=-271828") << "run order " << row.run_order;
            break;
        case Group::StringConversions:
        case Group::IntegerConversions:
            // These groups call only printf, which the stand-in passes on unchanged.
            EXPECT_EQ(lines[k], real[k]) << "run order " << row.run_order;
            break;
        default: {
            ASSERT_EQ(&row, carried[carried_next]) << "run order " << row.run_order;
            std::string expected = carried_tail[carried_next++];
            if (row.results.find("c:char") != std::string::npos)
                expected += '\0';
            EXPECT_EQ(lines[k], expected) << "run order " << row.run_order;
        }
        }
    }
    EXPECT_EQ(carried_next, carried.size());
}

// Counted by the stand-in printf, so a library that prints nothing for a call still counts it.
TEST(StandIns, PrintfIsCalledOncePerLine)
{
    preloaded_run run = run_with_stand_ins();
    EXPECT_EQ(run.printf_calls, std::to_string(line_table().size()));
}
