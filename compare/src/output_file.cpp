// Atomic replacement of an output file where that keeps it as it was, writes in place where `>` would write.
#include "output_file.h"

#include "text_encoding.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace libc_compare {

namespace {

// The temporary file a fatal signal must not leave behind. Set and cleared only with the
// signals below blocked, so the handler never sees a path that is being changed or freed.
const char* volatile pending_temporary = nullptr;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporary_and_end(int signal_number)
{
    // Only async-signal-safe calls: unlink, sigaction, raise.
    if (const char* path = pending_temporary)
        unlink(path);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    // Blocked until this handler returns, then it ends the process as it would have without us.
    raise(signal_number);
}

void install_cleanup_handlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int signal_number : kCleanupSignals) {
        struct sigaction old {};
        // A signal the caller ignores (nohup, a shell's background job) stays ignored.
        if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_end;
        sigemptyset(&action.sa_mask);
        for (int other : kCleanupSignals)
            sigaddset(&action.sa_mask, other);
        sigaction(signal_number, &action, nullptr);
    }
}

// Blocks the clean-up signals for its lifetime.
class CleanupSignalsBlocked {
public:
    CleanupSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal_number : kCleanupSignals)
            sigaddset(&set, signal_number);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

private:
    sigset_t old_;
};

std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile()
{
    if (stream_)
        std::fclose(stream_);
    remove_temporary();
}

void OutputFile::remove_temporary()
{
    if (temporary_.empty())
        return;
    CleanupSignalsBlocked blocked;
    unlink(temporary_.c_str());
    pending_temporary = nullptr;
    temporary_.clear();
}

bool OutputFile::open_directly(const std::string& path, int flags, std::string& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0666);
    if (fd < 0 || !(stream_ = fdopen(fd, "wb"))) {
        error = shown_ + ": cannot write: " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    return true;
}

bool OutputFile::open(const std::string& path, std::string& error)
{
    shown_ = escape_visible(path);
    // A file size limit then shows up as EFBIG, reported and cleaned up,
    // instead of a signal that kills the process and leaves the temporary file.
    std::signal(SIGXFSZ, SIG_IGN);

    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = shown_ + ": cannot write: is a directory";
        return false;
    }
    struct stat link {};
    const bool dangling_link = !exists && lstat(path.c_str(), &link) == 0;
    // A FIFO, a device, /dev/stdout: there is nothing to replace. A dangling link: `>`
    // creates the file it names.
    if ((exists && !S_ISREG(st.st_mode)) || dangling_link)
        return open_directly(path, O_CREAT | O_TRUNC, error);

    if (exists) {
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) {
            error = shown_ + ": cannot write: " + std::strerror(errno);
            return false;
        }
        target_ = resolved;
        // The kernel's own answer to whether `>` could write the file (permissions, a
        // read-only mount, ACLs): open it for writing, without truncating it yet.
        int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) {
            error = shown_ + ": cannot write: " + std::strerror(errno);
            return false;
        }
        close(probe);
        // A rename would leave the file's other names holding the old contents; `>` writes
        // through every name, so write it in place.
        if (st.st_nlink > 1)
            return open_directly(target_, O_TRUNC, error);
    } else {
        target_ = path;
    }

    install_cleanup_handlers();
    int fd;
    {
        CleanupSignalsBlocked blocked;
        std::string pattern = directory_of(target_) + "/.libc-compare-XXXXXX";
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            temporary_ = std::move(pattern);
            pending_temporary = temporary_.c_str();
        }
    }
    if (fd < 0) {
        if (exists)  // the folder is not ours to write: write the file in place, as `>` does
            return open_directly(target_, O_TRUNC, error);
        error = shown_ + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // The replacement must be the old file with new contents: same owner, group and mode.
    // Where this user cannot give it those (someone else's file), write the old one in place.
    const bool kept = exists ? fchown(fd, st.st_uid, st.st_gid) == 0 && fchmod(fd, st.st_mode & 07777) == 0
                             : fchmod(fd, new_file_mode()) == 0;
    if (!kept) {
        const int saved = errno;
        close(fd);
        remove_temporary();
        if (exists)
            return open_directly(target_, O_TRUNC, error);
        error = shown_ + ": cannot write: " + std::strerror(saved);
        return false;
    }
    if (!(stream_ = fdopen(fd, "wb"))) {
        error = shown_ + ": cannot write: " + std::strerror(errno);
        close(fd);
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string_view text, std::string& error)
{
    // What was streamed before may have failed already; ferror remembers it.
    bool written = (text.empty() || std::fwrite(text.data(), 1, text.size(), stream_) == text.size()) &&
                   !std::ferror(stream_);
    int saved = errno;
    if (std::fflush(stream_) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (std::fclose(stream_) != 0 && written) {
        written = false;
        saved = errno;
    }
    stream_ = nullptr;
    if (!written) {
        error = shown_ + ": write error: " + std::strerror(saved);
        return false;
    }
    if (!temporary_.empty()) {
        CleanupSignalsBlocked blocked;
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = shown_ + ": cannot write: " + std::strerror(errno);
            return false;
        }
        pending_temporary = nullptr;
        temporary_.clear();
    }
    return true;
}

}  // namespace libc_compare
