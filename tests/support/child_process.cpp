// Child-process plumbing for the tests: spawn, feed, collect both output streams.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// Starts a command with its standard streams redirected, gathers its output and error text, and
// reports how it ended. The spawn actions wire up the child, then the parent drops its write ends
// and polls both read ends until each reaches end of file. Only then does it reap the child,
// because a child blocked on a full pipe would never exit. Failures before the child runs are
// thrown; its own exit status or signal is returned.
extern char **environ;

namespace {

// Does a single read per call, so poll gets to serve the other stream between chunks. End of file
// or a real error clears open; EINTR leaves it set for another try.
void read_into(int fd, std::string &sink, bool &open)
{
    char buffer[65536];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0)
        sink.append(buffer, static_cast<size_t>(got));
    else if (got == 0 || errno != EINTR)
        open = false;
}

// The pointers alias the strings in words, which must outlive the spawn call and stay unmodified.
// The closing null ends the array as argv and envp require.
std::vector<char *> pointers_to(std::vector<std::string> &words)
{
    std::vector<char *> pointers;
    for (auto &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

child_result run_command(const std::vector<std::string> &argv, const child_options &options)
{
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (pipe(err_pipe) != 0) {
        // Saved first because close may overwrite errno.
        int error = errno;
        close(out_pipe[0]);
        close(out_pipe[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.close_stdin)
        posix_spawn_file_actions_addclose(&actions, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    switch (options.out) {
    case stdout_target::pipe: posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1); break;
    case stdout_target::dev_full: posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0); break;
    case stdout_target::closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    }
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // Actions run in the order added, so these closes must follow the dup2 calls that copy the
    // write ends.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> args = argv;
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env;
    if (options.inherit_env)
        for (char **entry = environ; *entry; ++entry)
            env.emplace_back(*entry);
    env.insert(env.end(), options.env.begin(), options.env.end());
    auto arg_pointers = pointers_to(args);
    auto env_pointers = pointers_to(env);

    pid_t pid;
    int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr,
                               arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, its read end never reports end of file and the loop
    // below would not finish.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // posix_spawnp returns the error number itself, hence no use of errno.
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(spawned));
    }

    child_result result;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        // A pipe at end of file keeps reporting POLLHUP; a negative descriptor takes it out of the
        // poll, which otherwise returns at once and spins until the other pipe closes too.
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            read_into(out_pipe[0], result.out, out_open);
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            read_into(err_pipe[0], result.err, err_open);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal keeps exit_status at -1.
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
