// --reproducer: the program for a row compiles with the host's C compiler and, run against the host
// glibc, writes the line glibc's transcript holds for that row.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using test_support::CommandResult;
using test_support::sample_path;
using test_support::run_command;
using test_support::TempDir;

using test_support::contains;

namespace {

std::string line_of(const std::string& text, int number)
{
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < number && std::getline(in, line); ++k) {
    }
    return line;
}

// Rows of each kind of call: the predicates, atoi, printf of strings and integers, an undefined
// conversion, scans that keep i from the row before (329) or set it first (336), %c, %2s, the round trip.
class ReproducerOnHostGlibc : public testing::TestWithParam<int> {};

TEST_P(ReproducerOnHostGlibc, WritesGlibcsLineForTheRow)
{
    const int row = GetParam();
    CommandResult program = run_command({LIBC_COMPARE_EXE, "--reproducer", std::to_string(row)});
    ASSERT_EQ(program.status, 0) << program.err;
    EXPECT_TRUE(contains(program.out, "int main(void)")) << program.out;
    TempDir dir;
    const std::string source = dir.write("repro.c", program.out);
    const std::string binary = dir.path() + "/repro";
    // -w: some calls are ones the compiler warns about (a zero width, %+10%), as the probe's are.
    CommandResult built = run_command({LIBC_COMPARE_HOST_CC, "-std=c11", "-w", "-fno-builtin", "-o", binary, source});
    ASSERT_EQ(built.status, 0) << built.err << "\n" << program.out;
    CommandResult ran = run_command({binary});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string glibc = test_support::sample("libraries/glibc-x86_64.txt");
    EXPECT_EQ(ran.out, line_of(glibc, row) + "\n") << program.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, ReproducerOnHostGlibc,
                         testing::Values(1, 49, 66, 161, 257, 270, 283, 309, 326, 327, 329, 332, 336, 340, 341, 343,
                                         345, 348));

TEST(Reproducer, TakesTheCellsAsTheReferenceLeftThem)
{
    // Before row 337 glibc's %0d scan left i at 123, dietlibc's (which assigns nothing) at 0.
    CommandResult glibc = run_command({LIBC_COMPARE_EXE, "--reproducer", "337",
                                       sample_path("libraries/glibc-x86_64.txt")});
    CommandResult diet = run_command({LIBC_COMPARE_EXE, "--reproducer", "337",
                                      sample_path("libraries/dietlibc-x86_64.txt"),
                                      sample_path("libraries/glibc-x86_64.txt")});
    ASSERT_EQ(glibc.status, 0) << glibc.err;
    ASSERT_EQ(diet.status, 0) << diet.err;
    EXPECT_TRUE(contains(glibc.out, "    int i = 123;\n")) << glibc.out;
    EXPECT_TRUE(contains(diet.out, "    int i = 0;\n")) << diet.out;
    // Only the cells the call uses, and only the headers it needs.
    CommandResult classification = run_command({LIBC_COMPARE_EXE, "--reproducer", "66"});
    EXPECT_FALSE(contains(classification.out, "int i")) << classification.out;
    EXPECT_FALSE(contains(classification.out, "string.h")) << classification.out;
    EXPECT_TRUE(contains(classification.out, "#include <ctype.h>")) << classification.out;
}

TEST(Reproducer, TakesTheLastEarlierRowAloneForTheCell)
{
    // Where the reference has no line on row 336, or one that shows no i, i before 337 is the conforming
    // run's (0, which 336 sets), not what an earlier line of the reference showed (123 on 335).
    const std::string glibc = test_support::sample("libraries/glibc-x86_64.txt");
    const std::string row_336 = line_of(glibc, 336) + "\n";
    const std::size_t at = glibc.find(row_336);
    ASSERT_NE(at, std::string::npos);
    for (const std::string& instead : {std::string(), std::string("%0d s=     123xyz     n=1\n")}) {
        TempDir dir;
        const std::string edited = dir.write("edited.txt", std::string(glibc).replace(at, row_336.size(), instead));
        CommandResult r = run_command(
            {LIBC_COMPARE_EXE, "--reproducer", "337", edited, sample_path("libraries/glibc-x86_64.txt")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "    int i = 0;\n")) << instead << r.out;
    }
}

TEST(Reproducer, RefusesARowOutsideTheTable)
{
    for (const char* row : {"0", "351", "-4", "x"}) {
        CommandResult r = run_command({LIBC_COMPARE_EXE, "--reproducer", row});
        EXPECT_EQ(r.status, 2) << row;
        EXPECT_TRUE(contains(r.err, "--reproducer")) << row << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << row;
    }
}

}  // namespace
