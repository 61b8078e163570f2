// The process contract: no input changes the transcript, and the exit status is always 0.
#include <gtest/gtest.h>

#include "line_shapes.h"
#include "probe_runner.h"

namespace {

struct variation {
    const char *name;
    child_options options;
};

std::vector<variation> variations()
{
    std::vector<variation> all;
    all.push_back({"same run again", {}});
    all.push_back({"arguments", {{"--help", "-x", "", "two words", "%s%n"}, {}, true, false, stdout_target::pipe}});
    all.push_back({"other locales", {{}, {"LC_ALL=de_DE.UTF-8", "LANG=tr_TR.UTF-8", "LC_CTYPE=C.UTF-8"}, true, false, stdout_target::pipe}});
    all.push_back({"empty environment", {{}, {}, false, false, stdout_target::pipe}});
    all.push_back({"closed standard input", {{}, {}, true, true, stdout_target::pipe}});
    return all;
}

// The transcript with each line the toolchain file states to be unstable cut to its label, and
// the lines its bytes broke into (carrying no label of the line table) left out.
std::string without_unstable_results(const std::string &transcript)
{
    if (unstable_labels().empty())
        return transcript;
    std::vector<std::string> labels;
    for (const LineRow &row : line_table())
        labels.push_back(fixed_start(row));
    std::string kept;
    bool after_unstable = false;
    for (const std::string &line : split_lines(transcript)) {
        bool labelled = false;
        for (const std::string &label : labels)
            labelled = labelled || starts_with(line, label);
        if (after_unstable && !labelled)
            continue;
        after_unstable = is_unstable_line(line);
        if (after_unstable) {
            for (const std::string &label : unstable_labels())
                if (starts_with(line, label)) {
                    kept += label + "\n";
                    break;
                }
        } else {
            kept += line + "\n";
        }
    }
    return kept;
}

}  // namespace

TEST(ProcessContract, NoInputChangesTheTranscript)
{
    child_result baseline = run_probe();
    ASSERT_EQ(baseline.exit_status, 0);
    for (const auto &v : variations()) {
        child_result run = run_probe(v.options);
        EXPECT_EQ(run.exit_status, 0) << v.name;
        EXPECT_EQ(run.err, "") << v.name;
        EXPECT_TRUE(without_unstable_results(run.out) == without_unstable_results(baseline.out))
            << v.name << ": transcript differs from a plain run";
    }
}

// Failing to write the transcript is not detected: status 0, and still nothing on stderr.
TEST(ProcessContract, ExitsZeroWhenStandardOutputCannotBeWritten)
{
    for (stdout_target target : {stdout_target::dev_full, stdout_target::closed}) {
        child_options options;
        options.out = target;
        child_result run = run_probe(options);
        const char *name = target == stdout_target::dev_full ? "/dev/full" : "closed stdout";
        EXPECT_EQ(run.exit_status, 0) << name << ", signal " << run.signal;
        EXPECT_EQ(run.err, "") << name;
    }
}
