// End-to-end tests of -o FILE: what another user may and may not overwrite, symbolic links, interrupted runs.
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using test_support::CommandResult;
using test_support::fixture;
using test_support::run_command;
using test_support::TempDir;

using test_support::contains;

namespace {

struct stat stat_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

// Names in a folder that libc-compare's temporary files would have.
std::vector<std::string> temporary_files_in(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".libc-compare-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

const std::string kOld = "old contents\n";

// How a run as an unprivileged user treats one kind of existing (or missing) FILE.
struct OtherUserCase {
    const char* name;
    const char* folder;   // "sticky" (mode 1777), "open" (0777, no sticky bit) or "locked" (0755, root's)
    bool user_owns_file;  // else root owns it
    mode_t mode;          // 0: no such file before the run
    bool through_link;    // -o names a symbolic link (the user's, in "sticky") to the file
    bool written;         // the run writes the output (else it refuses with status 2)
    bool same_inode;      // written in place rather than replaced by a rename
};

void PrintTo(const OtherUserCase& c, std::ostream* os) { *os << c.name; }

class OutputAsAnotherUser : public ::testing::TestWithParam<OtherUserCase> {};

TEST_P(OutputAsAnotherUser, WritesWhatRedirectionWouldAndKeepsOwnerAndMode)
{
    const OtherUserCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of two owners and run libc-compare as another user";
    const passwd* user = getpwnam("nobody");
    const group* group = getgrnam("nogroup");
    if (!user || !group)
        GTEST_SKIP() << "no user nobody or group nogroup to run as";
    if (access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/setpriv (util-linux) to run as another user";
    const uid_t uid = user->pw_uid;
    const gid_t gid = group->gr_gid;

    // Everything the other user runs and reads lies in a folder they may enter.
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string program = dir.path() + "/libc-compare";
    std::filesystem::copy_file(LIBC_COMPARE_EXE, program);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const std::string transcript = dir.write("glibc.txt", fixture("glibc.txt"));
    ASSERT_EQ(chmod(transcript.c_str(), 0644), 0);
    const std::string folder = dir.path() + "/" + c.folder;
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const mode_t folder_mode =
        std::strcmp(c.folder, "sticky") == 0 ? 01777 : std::strcmp(c.folder, "open") == 0 ? 0777 : 0755;
    ASSERT_EQ(chmod(folder.c_str(), folder_mode), 0);

    // The file: root's or the user's, in the folder, or (through a link) in a folder of the user's own.
    std::string file = folder + "/report.out";
    if (c.through_link) {
        const std::string own = dir.path() + "/own";
        ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
        ASSERT_EQ(chown(own.c_str(), uid, gid), 0);
        file = own + "/report.out";
    }
    if (c.mode != 0) {
        dir.write(file.substr(dir.path().size() + 1), kOld);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (c.user_owns_file) {
            ASSERT_EQ(chown(file.c_str(), uid, gid), 0);
        }
    }
    std::string destination = file;
    if (c.through_link) {
        destination = folder + "/link.out";
        ASSERT_EQ(symlink(file.c_str(), destination.c_str()), 0);
        ASSERT_EQ(lchown(destination.c_str(), uid, gid), 0);
    }
    struct stat before {};
    if (c.mode != 0)
        before = stat_of(file);

    CommandResult r = run_command({"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                   "--regid=" + std::to_string(gid), "--clear-groups", "--", program, "-o",
                                   destination, "a=" + transcript, "b=" + transcript});
    if (c.written) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(test_support::read_file(file), "total: 0 of 350 rows differ"));
    } else {
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(contains(r.err, "libc-compare: " + destination + ": cannot write: Permission denied")) << r.err;
        EXPECT_EQ(test_support::read_file(file), kOld) << "a file the user may not write was replaced";
    }
    const struct stat after = stat_of(file);
    if (c.mode != 0) {
        EXPECT_EQ(after.st_uid, before.st_uid) << "owner changed";
        EXPECT_EQ(after.st_gid, before.st_gid) << "group changed";
        EXPECT_EQ(after.st_mode & 07777, c.mode) << "mode changed";
        if (c.written) {
            EXPECT_EQ(after.st_ino == before.st_ino, c.same_inode) << (c.same_inode ? "replaced" : "written in place");
        }
    } else {
        EXPECT_EQ(after.st_uid, uid);
    }
    if (c.through_link) {
        EXPECT_TRUE(S_ISLNK(stat_of(destination).st_mode)) << "the link was replaced";
    }
    EXPECT_EQ(temporary_files_in(folder), std::vector<std::string>{});
    EXPECT_EQ(temporary_files_in(file.substr(0, file.rfind('/'))), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Files, OutputAsAnotherUser,
    ::testing::Values(
        // What `>` refuses: a file the user may not write, wherever it is.
        OtherUserCase{"roots_file_in_sticky_folder", "sticky", false, 0644, false, false, false},
        OtherUserCase{"roots_file_in_world_writable_folder", "open", false, 0644, false, false, false},
        OtherUserCase{"own_read_only_file", "sticky", true, 0444, false, false, false},
        // What `>` writes although no rename could put it in place.
        OtherUserCase{"own_file_in_roots_folder", "locked", true, 0644, false, true, true},
        OtherUserCase{"roots_writable_file_in_sticky_folder", "sticky", false, 0666, false, true, true},
        OtherUserCase{"roots_writable_file_in_world_writable_folder", "open", false, 0666, false, true, true},
        // The user's file in a folder they may write: replaced whole, as it was.
        OtherUserCase{"own_file_in_sticky_folder", "sticky", true, 0640, false, true, false},
        OtherUserCase{"own_file_through_own_link", "sticky", true, 0600, true, true, false},
        OtherUserCase{"new_file_in_sticky_folder", "sticky", true, 0, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, FileWithSeveralNamesIsWrittenThroughEveryName)
{
    TempDir dir;
    const std::string file = dir.write("report.out", kOld);
    const std::string other = dir.path() + "/other-name.out";
    ASSERT_EQ(link(file.c_str(), other.c_str()), 0) << std::strerror(errno);
    const std::string transcript = dir.write("glibc.txt", fixture("glibc.txt"));
    CommandResult r = run_command({LIBC_COMPARE_EXE, "-o", file, "a=" + transcript, "b=" + transcript});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stat_of(file).st_ino, stat_of(other).st_ino) << "the link between the two names was broken";
    EXPECT_TRUE(contains(test_support::read_file(other), "total: 0 of 350 rows differ"));
    EXPECT_EQ(temporary_files_in(dir.path()), std::vector<std::string>{});
}

// Starts libc-compare (its dynamically linked twin, which the shim reaches) with the shim that holds it
// in fflush() of its output, the signals it is sent at their default action; returns its process id.
pid_t start_held(const std::vector<std::string>& args)
{
    std::vector<std::string> env = {"LD_PRELOAD=" LIBC_COMPARE_FFLUSH_SHIM};
    const char* asan = std::getenv("ASAN_OPTIONS");
    // AddressSanitizer insists on coming first among the preloaded libraries.
    env.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                  "verify_asan_link_order=0");
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "LD_PRELOAD=", 11) != 0 && std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0)
            env.emplace_back(*entry);
    std::vector<char*> argv = {const_cast<char*>(LIBC_COMPARE_DYNAMIC_EXE)}, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(error, 0) << std::strerror(error);
    return error == 0 ? pid : -1;
}

// The wait status of `pid`, killing it if it has not ended within the time given.
int wait_for(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "libc-compare did not end";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

class OutputInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(OutputInterrupted, SignalRemovesTheTemporaryFileAndEndsTheProcessByIt)
{
    const int signal_number = GetParam();
    TempDir dir;
    const std::string out = dir.write("keep.html", kOld);
    const std::string glibc = test_support::fixture_path("glibc.txt");
    pid_t pid = start_held({"--format", "html", "-o", out, glibc, "again=" + glibc});
    ASSERT_GT(pid, 0);
    // The temporary file exists once the page is written and the shim holds the flush.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (temporary_files_in(dir.path()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> written = temporary_files_in(dir.path());
    EXPECT_EQ(written.size(), 1u) << "no temporary file appeared beside " << out;
    ASSERT_EQ(kill(pid, signal_number), 0);
    const int status = wait_for(pid, std::chrono::seconds(30));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << "ended by " << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit") << " status " << status;
    EXPECT_EQ(temporary_files_in(dir.path()), std::vector<std::string>{}) << "left behind";
    EXPECT_EQ(test_support::read_file(out), kOld);
}

INSTANTIATE_TEST_SUITE_P(Signals, OutputInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
