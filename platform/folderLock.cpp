#include "platform/folderLock.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// A lock file is a few short lines; anything longer is not one of ours.
constexpr qsizetype kMaxLockBytes = 4096;

enum class FileLock {
    Ours, // the system's lock on the file is taken by this process now
    Held, // by another open file: a copy that runs
    Unsupported, // the file system keeps no such locks
};

FileLock LockFileExclusively(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return FileLock::Ours;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? FileLock::Held : FileLock::Unsupported;
    }
}

QByteArray ReadAll(int fd)
{
    QByteArray bytes(kMaxLockBytes, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// Whether fd is still the file the path names: a holder that closed in the
// meantime removed it, and a lock on a removed file keeps nobody off.
bool StillThere(int fd, const QByteArray &path)
{
    struct stat open { };
    struct stat named { };
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

bool RegularFile(int fd)
{
    struct stat st { };
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool ProcessRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

bool WriteHolder(int fd, const QByteArray &text)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    if (::pwrite(fd, text.constData(), size_t(text.size()), 0) != ssize_t(text.size()))
        return false;
    return ::fdatasync(fd) == 0;
}

QString LoginName()
{
    std::array<char, 4096> buffer {};
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && entry.pw_name)
        return QString::fromLocal8Bit(entry.pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

LockHolder LockHolder::Me()
{
    LockHolder me;
    me.pid = ::getpid();
    me.host = QSysInfo::machineHostName();
    me.machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    me.user = LoginName();
    const QDateTime now = QDateTime::currentDateTime();
    me.started = now.toOffsetFromUtc(now.offsetFromUtc());
    return me;
}

bool LockHolder::onThisComputer() const
{
    return host == QSysInfo::machineHostName()
        && (machine.isEmpty() || machine == QString::fromLatin1(QSysInfo::machineUniqueId()));
}

// The first four lines are those of the lock files earlier versions wrote.
QByteArray LockHolder::toBytes() const
{
    return QByteArray::number(pid) + "\nTarvik\n" + host.toUtf8() + '\n' + machine.toLatin1() + '\n'
        + user.toUtf8() + '\n' + started.toString(Qt::ISODate).toUtf8() + '\n';
}

std::optional<LockHolder> LockHolder::FromBytes(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3)
        return std::nullopt;
    LockHolder holder;
    bool number = false;
    holder.pid = lines[0].toLongLong(&number);
    if (!number)
        return std::nullopt;
    holder.host = QString::fromUtf8(lines[2]);
    if (lines.size() > 3)
        holder.machine = QString::fromLatin1(lines[3]);
    // Earlier versions wrote other things after the computer's identity.
    if (lines[1] == "Tarvik" && lines.size() > 5) {
        holder.user = QString::fromUtf8(lines[4]);
        holder.started = QDateTime::fromString(QString::fromUtf8(lines[5]), Qt::ISODate);
    }
    return holder;
}

FolderLock::FolderLock(QString path)
    : m_path(std::move(path))
{
}

FolderLock::~FolderLock()
{
    unlock();
}

FolderLock::Result FolderLock::tryLock(const std::optional<LockHolder> &takeOver)
{
    if (m_fd >= 0)
        return {};
    const QByteArray name = QFile::encodeName(m_path);
    // Another copy may remove or replace the file between our steps: then
    // everything is tried again on the file that is there now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool writable = true;
        // Never through a link (it could name a data file) nor into a FIFO.
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            const int code = errno;
            if (code == ELOOP || code == ENXIO)
                return { Outcome::Damaged, {}, {} };
            if (code != EACCES && code != EPERM && code != EROFS)
                return { Outcome::Failed, {}, { code, SystemReason(code) } };
            struct stat st { };
            if (::lstat(name.constData(), &st) != 0)
                return { Outcome::NoLockHere, {}, {} };
            // Another user's lock file, or one in a folder nobody may write.
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0)
                return { Outcome::Damaged, {}, {} };
            writable = false;
        }
        if (!RegularFile(fd)) {
            ::close(fd);
            return { Outcome::Damaged, {}, {} };
        }
        const FileLock fileLock = LockFileExclusively(fd);
        const std::optional<LockHolder> previous = LockHolder::FromBytes(ReadAll(fd));
        // A holder that closed meanwhile removed it: tried again.
        if (!StillThere(fd, name)) {
            ::close(fd);
            continue;
        }
        if (fileLock == FileLock::Held) {
            ::close(fd);
            return { Outcome::Running, previous, {} };
        }
        if (previous && !previous->onThisComputer() && previous != takeOver) {
            ::close(fd);
            return { Outcome::Unknown, previous, {} };
        }
        // Without the system's locks only the process itself tells whether
        // a copy on this computer still runs.
        if (previous && previous->onThisComputer() && fileLock == FileLock::Unsupported
            && previous->pid != ::getpid() && ProcessRuns(previous->pid)) {
            ::close(fd);
            return { Outcome::Running, previous, {} };
        }
        if (!writable) {
            // Left by a copy that is gone: replaced by our own, where the
            // folder allows it; where it does not, nothing can be written
            // and holding the system's lock on it is enough.
            if (::unlink(name.constData()) == 0 || errno == ENOENT) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            return {};
        }
        if (!WriteHolder(fd, LockHolder::Me().toBytes())) {
            const int code = errno;
            ::close(fd);
            return { Outcome::Failed, {}, { code, SystemReason(code) } };
        }
        m_fd = fd;
        return {};
    }
    return { Outcome::Damaged, {}, {} };
}

void FolderLock::unlock()
{
    if (m_fd < 0)
        return;
    const QByteArray name = QFile::encodeName(m_path);
    // Removed before it is let go: a copy that opened it meanwhile sees it
    // gone and starts again on a new file.
    if (StillThere(m_fd, name))
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
}

std::optional<LockHolder> FolderLock::HolderOf(const QString &path)
{
    // Read without taking the system's lock: a probe would refuse a copy
    // that starts at the same moment.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        struct stat st { };
        return ::lstat(name.constData(), &st) == 0 ? std::optional<LockHolder>(LockHolder {}) : std::nullopt;
    }
    const QByteArray bytes = RegularFile(fd) ? ReadAll(fd) : QByteArray();
    ::close(fd);
    const std::optional<LockHolder> holder = LockHolder::FromBytes(bytes);
    if (!holder)
        return LockHolder {};
    if (holder->onThisComputer() && !ProcessRuns(holder->pid))
        return std::nullopt;
    return holder;
}

} // namespace platform
