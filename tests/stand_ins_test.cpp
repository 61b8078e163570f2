// With stand-ins preloaded ahead of the C library, every line they feed shows their answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "probe_runner.h"

namespace {

struct preloaded_run {
    child_result result;
    std::string printf_calls;
};

preloaded_run run_with_stand_ins()
{
    char count_path[] = "/tmp/libc-probe-count-XXXXXX";
    int fd = mkstemp(count_path);
    EXPECT_GE(fd, 0);
    close(fd);
    child_options options;
    options.env = {"LD_PRELOAD=" + stand_ins_path(), std::string("LIBC_PROBE_STAND_INS_COUNT=") + count_path};
    preloaded_run run{run_probe(options), {}};
    std::ifstream count(count_path);
    run.printf_calls.assign(std::istreambuf_iterator<char>(count), {});
    unlink(count_path);
    return run;
}

std::string classification_line(int code)
{
    char line[96];
    std::snprintf(line, sizeof line, "i=%2x isdigit=%d iscntrl=%d isprint=%d", code,
                  1000000 + code, 2000000 + code, 3000000 + code);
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
    const size_t tail = std::size(carried_tail);
    ASSERT_EQ(lines.size(), real.size());
    ASSERT_GT(lines.size(), 257 + tail);

    for (int code = 0; code <= 255; code++)
        EXPECT_EQ(lines[static_cast<size_t>(code)], classification_line(code));
    EXPECT_EQ(lines[256], "atoi=-271828");

    // The conversion groups call only printf, which the stand-in passes on unchanged.
    for (size_t k = 257; k < lines.size() - tail; k++)
        EXPECT_EQ(lines[k], real[k]) << "line " << k + 1;

    for (size_t k = 0; k < tail; k++) {
        std::string expected = carried_tail[k];
        if (k == 14 || k == 15)
            expected += '\0';
        EXPECT_EQ(lines[lines.size() - tail + k], expected) << "scan or radix line " << k + 1;
    }
}

// Counted by the stand-in printf, so a library that prints nothing for a call still counts it.
TEST(StandIns, PrintfIsCalledOncePerLine)
{
    preloaded_run run = run_with_stand_ins();
    EXPECT_EQ(run.printf_calls, "350");
}
