// Lines whose content the C and POSIX definitions fix, checked on a library that follows them.
#include <gtest/gtest.h>

#include "line_verdicts.h"
#include "probe_runner.h"

TEST(PosixLines, CompleteTranscriptWithEachLabelInPlace)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), line_table().size());
    for (const LineRow &row : line_table()) {
        std::string start = fixed_start(row);
        EXPECT_TRUE(starts_with(lines[static_cast<size_t>(row.run_order - 1)], start))
            << "run order " << row.run_order << ": '" << lines[static_cast<size_t>(row.run_order - 1)]
            << "' does not start with '" << start << "'";
    }
}

TEST(PosixLines, FixedLinesShowWhatThePosixDefinitionsRequire)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), line_table().size());
    size_t checked = 0;
    for (const LineRow &row : line_table()) {
        if (row.posix.standard != Standard::Fixed)
            continue;
        size_t k = static_cast<size_t>(row.run_order - 1);
        std::string problem;
        std::string expected = k > 0 ? expected_line(row, &line_table()[k - 1], lines[k - 1], problem)
                                     : expected_line(row, nullptr, "", problem);
        EXPECT_EQ(problem, "") << "run order " << row.run_order;
        EXPECT_EQ(lines[k], expected) << "run order " << row.run_order << ": " << row.posix.clause;
        checked++;
    }
    EXPECT_GT(checked, 0u) << "the table fixes no line";
}

// True is any nonzero value: the classes are compared by truth, the code column by text.
TEST(PosixLines, ClassificationKeepsThePosixLocalesClasses)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), line_table().size());
    std::vector<const LineRow *> rows = rows_of(Group::Classification);
    ASSERT_FALSE(rows.empty());
    for (const LineRow *row : rows) {
        ASSERT_TRUE(row->posix.standard == Standard::Unspecified || row->posix.standard == Standard::Locale)
            << "run order " << row->run_order;
        const std::string &line = lines[static_cast<size_t>(row->run_order - 1)];
        EXPECT_EQ(broken_rule(row->posix.expected, line), "")
            << "run order " << row->run_order << ": '" << line << "' against '" << row->posix.expected << "' ("
            << row->posix.clause << ")";
    }
}
