// Lines whose content the C and POSIX definitions fix, checked on a library that follows them.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "judgement.h"
#include "line_shapes.h"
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

// Every line the table fixes, and every class the POSIX locale fixes (true is any nonzero value),
// judged as libc-compare judges them; a scan that stores nothing is expected to show the value
// the line before it showed.
TEST(PosixLines, EveryLineKeepsWhatThePosixDefinitionsRequire)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), line_table().size());
    std::optional<long long> i_before;
    size_t fixed = 0;
    for (const LineRow &row : line_table()) {
        const libc_compare::Verdict &verdict = row.posix;
        const std::string &line = lines[static_cast<size_t>(row.run_order - 1)];
        if (std::optional<long long> set = libc_compare::set_by_call(row))
            i_before = set;
        if (libc_compare::depends_on_earlier_cell(verdict)) {
            EXPECT_TRUE(i_before.has_value()) << "run order " << row.run_order << ": no earlier line showed i";
        }
        const std::string expected = libc_compare::expected_line(verdict, i_before.value_or(0));
        const libc_compare::Judgement judgement = libc_compare::judge(verdict, std::string_view(line), expected);
        if (verdict.standard != Standard::Undefined) {
            EXPECT_EQ(judgement, libc_compare::Judgement::Conforms)
                << "run order " << row.run_order << ": '" << line << "' against '" << expected << "' ("
                << verdict.clause << ")";
        }
        fixed += verdict.standard == Standard::Fixed;
        i_before = libc_compare::shown_i(row, line);
    }
    EXPECT_GT(fixed, 80u) << "the table fixes too few lines";
}
