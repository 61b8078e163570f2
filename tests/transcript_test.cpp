// Shape of the transcript on any library: labelled lines in run order, clean stderr, status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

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
    // The labels the toolchain file states its library writes lines without (UNLABELLED).
    std::set<std::string> unlabelled;
    if (const char *stated = std::getenv("LIBC_PROBE_UNLABELLED"))
        for (const std::string &label : split_lines(std::string(stated) + "\n"))
            if (!label.empty())
                unlabelled.insert(label);
    size_t next = 0;
    // A line the toolchain file states to be unstable may write bytes that break into further
    // lines and take the expected lines after it with it: those count as its own.
    bool after_unstable = false;
    size_t taken = 0;
    std::vector<std::string> lines = split_lines(run.out);
    for (size_t number = 0; number < lines.size(); number++) {
        const std::string &line = lines[number];
        // Where such a label is due, a line that carries neither it nor the next label is its line.
        if (next + 1 < labels.size() && unlabelled.count(labels[next]) && !starts_with(line, labels[next]) &&
            !starts_with(line, labels[next + 1])) {
            unlabelled.erase(labels[next]);
            next++;
            continue;
        }
        size_t found = next;
        while (found < labels.size() && !starts_with(line, labels[found]))
            found++;
        if (found == labels.size() && after_unstable) {
            taken++;
            continue;
        }
        ASSERT_LT(found, labels.size()) << "line " << number + 1 << " '" << line
                                        << "' carries no label expected at this point";
        EXPECT_EQ(unlabelled.count(labels[found]), 0U)
            << "line " << number + 1 << " carries the label '" << labels[found]
            << "', which the toolchain file states this library leaves out (UNLABELLED)";
        unlabelled.erase(labels[found]);
        if (after_unstable)
            taken += found - next;
        after_unstable = is_unstable_line(line);
        next = found + 1;
    }
    if (after_unstable)
        taken += labels.size() - next;
    for (const std::string &label : unlabelled)
        ADD_FAILURE() << "no line stands where the label '" << label << "' is due (UNLABELLED)";
    EXPECT_GE(lines.size() + taken, labels.size() - 2) << "more than an odd line is missing";
}
