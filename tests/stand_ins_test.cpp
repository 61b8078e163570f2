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

    // Only printf feeds the string and integer conversions, and a library may write no line for
    // a call there that it rejects (musl's %+10%): the groups after them are counted from the end.
    std::vector<const LineRow *> passed_on = rows_of(Group::StringConversions);
    for (const LineRow *row : rows_of(Group::IntegerConversions))
        passed_on.push_back(row);
    std::vector<const LineRow *> carried = rows_of(Group::Scans);
    for (const LineRow *row : rows_of(Group::Radix))
        carried.push_back(row);
    ASSERT_EQ(carried.size(), std::size(carried_tail));
    ASSERT_FALSE(passed_on.empty());
    ASSERT_LE(lines.size(), line_table().size());
    const size_t missing = line_table().size() - lines.size();
    ASSERT_LT(missing, passed_on.size()) << "lines are missing beyond the conversion groups";

    const int first_code_row = rows_of(Group::Classification).front()->run_order;
    for (const LineRow *row : rows_of(Group::Classification))
        EXPECT_EQ(lines[static_cast<size_t>(row->run_order - 1)], classification_line(*row, row->run_order - first_code_row))
            << "run order " << row->run_order;
    for (const LineRow *row : rows_of(Group::Parse))
        EXPECT_EQ(lines[static_cast<size_t>(row->run_order - 1)], "atoi=-271828") << "run order " << row->run_order;

    const size_t passed_on_end = static_cast<size_t>(passed_on.back()->run_order) - missing;
    for (size_t k = static_cast<size_t>(passed_on.front()->run_order - 1); k < passed_on_end; k++)
        EXPECT_EQ(lines[k], real[k]) << "line " << k + 1;

    for (size_t k = 0; k < carried.size(); k++) {
        const LineRow &row = *carried[k];
        std::string expected = carried_tail[k];
        if (row.results.find("c:char") != std::string::npos)
            expected += '\0';
        EXPECT_EQ(lines[static_cast<size_t>(row.run_order - 1) - missing], expected) << "run order " << row.run_order;
    }
}

// Counted by the stand-in printf, so a library that prints nothing for a call still counts it.
TEST(StandIns, PrintfIsCalledOncePerLine)
{
    preloaded_run run = run_with_stand_ins();
    EXPECT_EQ(run.printf_calls, std::to_string(line_table().size()));
}
