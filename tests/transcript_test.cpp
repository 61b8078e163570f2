// Shape of the transcript on any library: labelled lines in run order, clean stderr, status 0.
#include <gtest/gtest.h>

#include "line_shapes.h"
#include "probe_runner.h"

TEST(Transcript, ExitsZeroAndWritesNothingOnStandardError)
{
    child_result run = run_probe();
    EXPECT_EQ(run.exit_status, 0) << "killed by signal " << run.signal;
    EXPECT_EQ(run.err, "");
}

// A library may write nothing for a call it rejects, so the lines need only be an
// in-order selection of the expected labels; each must still end in one newline.
TEST(Transcript, EveryLineCarriesItsLabelInRunOrder)
{
    child_result run = run_probe();
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n') << "the last line has no newline";

    std::vector<std::string> labels;
    for (const LineRow &row : line_table())
        labels.push_back(fixed_start(row));
    size_t next = 0;
    // A line the toolchain file states to be unstable may write bytes that break into further
    // lines and take the expected lines after it with it: those count as its own.
    bool after_unstable = false;
    size_t taken = 0;
    std::vector<std::string> lines = split_lines(run.out);
    for (size_t number = 0; number < lines.size(); number++) {
        const std::string &line = lines[number];
        size_t found = next;
        while (found < labels.size() && !starts_with(line, labels[found]))
            found++;
        if (found == labels.size() && after_unstable) {
            taken++;
            continue;
        }
        ASSERT_LT(found, labels.size()) << "line " << number + 1 << " '" << line
                                        << "' carries no label expected at this point";
        if (after_unstable)
            taken += found - next;
        after_unstable = is_unstable_line(line);
        next = found + 1;
    }
    if (after_unstable)
        taken += labels.size() - next;
    EXPECT_GE(lines.size() + taken, labels.size() - 2) << "more than an odd line is missing";
}
