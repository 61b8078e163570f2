// The child-process runner itself: waiting costs no CPU, and a failed pipe() leaks no descriptor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>

#include "child_process.h"

namespace {

double cpu_seconds_of_this_process()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Descriptors open below <limit>.
int open_below(int limit)
{
    int count = 0;
    for (int fd = 0; fd < limit; fd++)
        count += is_open(fd);
    return count;
}

// Restores the descriptor limit however the test ends.
struct descriptor_limit {
    rlimit saved{};
    descriptor_limit() { getrlimit(RLIMIT_NOFILE, &saved); }
    ~descriptor_limit() { setrlimit(RLIMIT_NOFILE, &saved); }
    bool lower_to(rlim_t soft)
    {
        rlimit lowered = saved;
        lowered.rlim_cur = soft;
        return setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
};

}  // namespace

// One pipe at end of file while the child lives on must not make the wait spin. A blocked wait costs
// well under a millisecond of CPU; a spinning one burns whatever share of a core it gets for the 0.2 s
// the child lives, which stays above the bound unless it gets less than a tenth of a core (measured
// on two cores with six busy loops beside it: 0.04 s or more).
TEST(ChildProcess, WaitingForAChildCostsNoCpuAfterOnePipeCloses)
{
    const struct {
        const char *what;
        const char *script;
    } cases[] = {
        {"stdout closed first", "exec 1>&-; sleep 0.2"},
        {"stderr closed first", "exec 2>&-; sleep 0.2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double before = cpu_seconds_of_this_process();
        child_result run = run_command({"sh", "-c", c.script});
        double spent = cpu_seconds_of_this_process() - before;
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_LT(spent, 0.02) << "seconds of CPU spent waiting for a child that sleeps 0.2 s";
    }
}

// With room for exactly one pipe, the second pipe() fails: the call reports it and closes the first.
TEST(ChildProcess, FailedPipeLeaksNoDescriptor)
{
    // The smallest limit below which exactly two descriptors are free: the first pipe takes both.
    int limit = 1;
    while (limit - open_below(limit) < 2)
        limit++;
    int open_before = open_below(limit);
    {
        descriptor_limit guard;
        ASSERT_TRUE(guard.lower_to(static_cast<rlim_t>(limit)));
        EXPECT_THROW(run_command({"true"}), std::runtime_error);
    }
    EXPECT_EQ(open_below(limit), open_before) << "descriptors left open below " << limit;
}
