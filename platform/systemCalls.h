#pragma once

// The system calls through which the durable file services change the disk,
// behind one indirection so that a test can watch them (and build the states
// a power cut may leave). By default they are the system's own, called as
// they are named; a test replaces them for its run only.

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <sys/types.h>

namespace platform {

class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual int open(const char *path, int flags, mode_t mode = 0);
    virtual int mkstemp(char *pathTemplate);
    virtual ssize_t write(int fd, const void *bytes, size_t count);
    // sync_file_range where the system has it; elsewhere ENOSYS.
    virtual int syncFileRange(int fd, off_t from, off_t count, unsigned int flags);
    virtual int ftruncate(int fd, off_t size);
    virtual off_t lseek(int fd, off_t offset, int whence);
    virtual int fdatasync(int fd);
    virtual int fsync(int fd);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int fchmod(int fd, mode_t mode);
    virtual int close(int fd);
    virtual int rename(const char *from, const char *to);
    virtual int unlink(const char *path);
    // A second name for a file, a link at `from` followed (linkat).
    virtual int link(const char *from, const char *to);
};

// The calls the durable file services make now.
SystemCalls &CurrentSystemCalls();

// Tests only: the durable file services call `calls` from now on; nullptr
// gives them the system's own again.
void SetSystemCallsForTesting(SystemCalls *calls);

} // namespace platform

#endif
