/*
 * Sends each wrapped call straight to the POSIX function of the same role. The calls go through a
 * process-wide pointer that starts at a default instance, and a test may point it at a subclass
 * instead. Callers reach the current set only through CurrentSystemCalls, so a replacement takes
 * effect on their next call.
 */
#include "platform/systemCalls.h"

#ifdef Q_OS_UNIX

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The default set lives for the whole program, so resetting the pointer to it never leaves the
// pointer dangling. A replacement set from a test must outlive every call made through it.
SystemCalls g_system;
SystemCalls *g_current = &g_system;

} // namespace

int SystemCalls::open(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int SystemCalls::mkstemp(char *pathTemplate)
{
    return ::mkstemp(pathTemplate);
}

ssize_t SystemCalls::write(int fd, const void *bytes, size_t count)
{
    return ::write(fd, bytes, count);
}

int SystemCalls::syncFileRange(int fd, off_t from, off_t count, unsigned int flags)
{
#ifdef SYNC_FILE_RANGE_WRITE
    return ::sync_file_range(fd, from, count, flags);
#else
    Q_UNUSED(fd);
    Q_UNUSED(from);
    Q_UNUSED(count);
    Q_UNUSED(flags);
    // Fails as a real unsupported call would, returning -1 with errno set to ENOSYS; the arguments
    // are not used.
    errno = ENOSYS;
    return -1;
#endif
}

int SystemCalls::ftruncate(int fd, off_t size)
{
    return ::ftruncate(fd, size);
}

off_t SystemCalls::lseek(int fd, off_t offset, int whence)
{
    return ::lseek(fd, offset, whence);
}

int SystemCalls::fdatasync(int fd)
{
    return ::fdatasync(fd);
}

int SystemCalls::fsync(int fd)
{
    return ::fsync(fd);
}

int SystemCalls::fchown(int fd, uid_t owner, gid_t group)
{
    return ::fchown(fd, owner, group);
}

int SystemCalls::fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int SystemCalls::close(int fd)
{
    return ::close(fd);
}

int SystemCalls::rename(const char *from, const char *to)
{
    return ::rename(from, to);
}

int SystemCalls::unlink(const char *path)
{
    return ::unlink(path);
}

int SystemCalls::link(const char *from, const char *to)
{
    // AT_SYMLINK_FOLLOW makes a symbolic link at from resolve to its target, so the new name
    // refers to the file itself. Plain link() leaves that choice to the system.
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

SystemCalls &CurrentSystemCalls()
{
    return *g_current;
}

void SetSystemCallsForTesting(SystemCalls *calls)
{
    g_current = calls ? calls : &g_system;
}

} // namespace platform

#endif
