// cmake/run-extended against a fake probe that crashes, exits, hangs or loses its argument on cue.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "child_process.h"

namespace {

// A stand-in for libc-probe-extended speaking its protocol: header, a fact, calls c1..c7 from the
// number given last, a resume line for the one before; call 3 dies of SIGSEGV after a fault
// handler's register dump (as picolibc's semihosted start-up writes to the console), call 5 hangs,
// call 6 exits 1 as newlib's abort() does.
const char fake_probe[] = R"(#!/bin/sh
for first; do :; done
first=${first:-1}
echo "libc-probe-extended 1"
echo "fact CHAR_BIT => 8"
i=1
while [ $i -le 7 ]; do
    if [ $i -eq $((first - 1)) ]; then echo "resume-after $i c$i"; fi
    if [ $i -ge "$first" ]; then
        case $i in
            3) echo "ARM fault: hardfault"; printf '\tR0: 0x0\n'; kill -SEGV $$ ;;
            5) sleep 30 ;;
            6) exit 1 ;;
        esac
        echo "c$i => errno=0 ret=$i"
    fi
    i=$((i + 1))
done
echo end
)";

// A runner that drops every argument, as a start-up that passes none would.
const char argument_dropping_runner[] = "#!/bin/sh\nexec \"$1\"\n";

class RunExtended : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/run-extended-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        probe = write_program("fake-probe", fake_probe);
        runner = write_program("drop-arguments", argument_dropping_runner);
    }
    void TearDown() override
    {
        unlink(probe.c_str());
        unlink(runner.c_str());
        rmdir(folder.c_str());
    }
    std::string write_program(const std::string &name, const char *text)
    {
        std::string path = folder + "/" + name;
        std::ofstream(path) << text;
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string folder, probe, runner;
};

}  // namespace

TEST_F(RunExtended, MarksEachCrashedExitedOrHungCallAndRunsOnAfterIt)
{
    child_result run = run_command({LIBC_PROBE_RUN_EXTENDED, "--time-limit", "1", "--", probe});
    EXPECT_EQ(run.out,
              "libc-probe-extended 1\n"
              "fact CHAR_BIT => 8\n"
              "c1 => errno=0 ret=1\n"
              "c2 => errno=0 ret=2\n"
              "c3 => crashed signal 11 (SIGSEGV)\n"
              "c4 => errno=0 ret=4\n"
              "c5 => crashed hung past 1 s\n"
              "c6 => crashed exit status 1\n"
              "c7 => errno=0 ret=7\n"
              "end\n");
    EXPECT_EQ(run.exit_status, 0) << run.err;
}

TEST_F(RunExtended, SaysWhenARunnerPassesNoArgumentAndTheRestIsLost)
{
    child_result run = run_command({LIBC_PROBE_RUN_EXTENDED, "--", runner, probe});
    EXPECT_EQ(run.out,
              "libc-probe-extended 1\n"
              "fact CHAR_BIT => 8\n"
              "c1 => errno=0 ret=1\n"
              "c2 => errno=0 ret=2\n"
              "rest-lost => call 3 crashed (signal 11 (SIGSEGV)) and the runner passed no argument: "
              "the rest of the run is lost\n");
    EXPECT_EQ(run.exit_status, 1);
}

TEST_F(RunExtended, RefusesBadArgumentsWithStatusTwo)
{
    for (const std::vector<std::string> &words :
         std::vector<std::vector<std::string>>{{"--time-limit", "0", probe}, {"--time-limit", "x", probe}, {}}) {
        std::vector<std::string> command = {LIBC_PROBE_RUN_EXTENDED};
        command.insert(command.end(), words.begin(), words.end());
        child_result run = run_command(command);
        EXPECT_EQ(run.exit_status, 2) << words.size();
        EXPECT_NE(run.err.find("run-extended"), std::string::npos) << run.err;
    }
}
