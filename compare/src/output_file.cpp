// Atomic replacement of a regular output file; direct writes to FIFOs and devices.
#include "output_file.h"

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
    if (!temporary_.empty())
        unlink(temporary_.c_str());
}

bool OutputFile::open(const std::string& path, std::string& error)
{
    path_ = path;
    // A file size limit then shows up as EFBIG, reported and cleaned up,
    // instead of a signal that kills the process and leaves the temporary file.
    std::signal(SIGXFSZ, SIG_IGN);

    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = path + ": cannot write: is a directory";
        return false;
    }
    struct stat link {};
    const bool dangling_link = !exists && lstat(path.c_str(), &link) == 0;
    if ((exists && !S_ISREG(st.st_mode)) || dangling_link) {
        // A FIFO, a device, /dev/stdout: there is nothing to replace.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || !(stream_ = fdopen(fd, "wb"))) {
            error = path + ": cannot write: " + std::strerror(errno);
            if (fd >= 0)
                close(fd);
            return false;
        }
        return true;
    }

    if (exists) {
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) {
            error = path + ": cannot write: " + std::strerror(errno);
            return false;
        }
        target_ = resolved;
    } else {
        target_ = path;
    }
    std::string pattern = directory_of(target_) + "/.libc-compare-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    temporary_ = pattern;
    if (exists && fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Best effort: only root may give a file away; the content still lands.
    }
    if (fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode()) != 0 || !(stream_ = fdopen(fd, "wb"))) {
        error = path + ": cannot write: " + std::strerror(errno);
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
        error = path_ + ": write error: " + std::strerror(saved);
        return false;
    }
    if (!temporary_.empty()) {
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = path_ + ": cannot write: " + std::strerror(errno);
            return false;
        }
        temporary_.clear();
    }
    return true;
}

}  // namespace libc_compare
