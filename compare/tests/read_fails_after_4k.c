/* Test shim for LD_PRELOAD: read() fails with EIO once a file's offset reaches 4 KiB, as a failing disk would. */
#define _GNU_SOURCE
#include <errno.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

enum { kReadable = 4096 };

ssize_t read(int fd, void *buf, size_t count)
{
    off_t at = fd > 2 ? lseek(fd, 0, SEEK_CUR) : -1;
    if (at >= kReadable) {
        errno = EIO;
        return -1;
    }
    /* Standard streams and pipes (no offset) read as usual. */
    if (at >= 0 && count > (size_t)(kReadable - at))
        count = (size_t)(kReadable - at);
    return syscall(SYS_read, fd, buf, count);
}
