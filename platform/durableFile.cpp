/*
 * Writes, appends, renames and removes files so that each change is on the disk when the call
 * returns, and words system error numbers as Russian reasons. On Unix, DurableFileWriter makes a
 * temporary file with mkstemp beside the target and streams bytes into it. complete() then gives
 * it the old owner and mode, flushes it and closes it, and replace() renames it over the target
 * and flushes the folder. WriteFileDurably runs that whole sequence, and DurableAppendFile keeps
 * one descriptor that it flushes after every append. System calls go through a replaceable
 * SystemCalls table, and a test fault keyed by file name can make opens and appends fail;
 * elsewhere QSaveFile and QFile stand in, without flushes.
 */
#include "platform/durableFile.h"

#include "platform/systemCalls.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// Temporary files carry this after the data file's name, then six
// characters of mkstemp.
const QString kTempInfix = u".tarvik-"_s;

// Set only by SetWriteFaultForTesting and matched against the bare file name, so the fault hits
// that name in any folder; a code of 0 turns it off.
QString g_faultName;
int g_faultCode = 0;

// Returns the test fault's error number when the path's file name matches, else 0. The writer's
// open() and every append() ask before touching the disk.
int InjectedFault(const QString &path)
{
    if (g_faultCode != 0 && QFileInfo(path).fileName() == g_faultName)
        return g_faultCode;
    return 0;
}

// Write wording is the default, so read paths must pass Access::Read to get the reading text for
// EACCES and EPERM.
FileError Failure(int code, Access access = Access::Write)
{
    return { code, SystemReason(code, access) };
}

#ifdef Q_OS_UNIX

// The calls that write, flush, name and close files, replaceable so that a test can watch them.
SystemCalls &Sys()
{
    return CurrentSystemCalls();
}

// The raw system calls take paths in the system's file-name encoding, not as QString.
QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes everything, going on after partial writes and interruptions.
int WriteAll(int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than asked, so the loop moves p and left on by what was
        // taken.
        const ssize_t n = Sys().write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A zero return with bytes still left would loop forever, so it counts as EIO.
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

// A new file's bytes go out in pieces whose way to the disk is started as
// soon as each is written, so that the disk works while the rest is still
// being copied or made; the flush that follows then has less left to wait
// for. Starting the write-back promises nothing: the flush still does.
constexpr qsizetype kWriteBackPiece = qsizetype(1) << 20;

// Returns 0 or the errno of fdatasync, retried while a signal interrupts it.
int DataSync(int fd)
{
    int rc;
    do
        rc = Sys().fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// umask has no read-only form: setting it returns the old mask, which is put straight back.
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

#endif

} // namespace

// Codes that a platform lacks are kept out by the #ifdef guards. ETXTBSY shares EBUSY's text, and
// any code not listed is reported by its number.
QString SystemReason(int code, Access access)
{
    switch (code) {
    case 0:
        return u"неизвестная ошибка"_s;
#ifdef ENOSPC
    case ENOSPC:
        return u"на диске нет свободного места"_s;
#endif
#ifdef EDQUOT
    case EDQUOT:
        return u"превышена дисковая квота"_s;
#endif
#ifdef EFBIG
    case EFBIG:
        return u"файл превысил допустимый размер"_s;
#endif
    case EACCES:
        return access == Access::Read ? u"нет прав на чтение файла или папки"_s
                                      : u"нет прав на запись в файл или папку"_s;
    case EPERM:
        return access == Access::Read ? u"операция запрещена"_s
                                      : u"операция запрещена (файл защищён от изменений)"_s;
#ifdef EROFS
    case EROFS:
        return u"диск или папка доступны только для чтения"_s;
#endif
    case ENOENT:
        return u"файл или папка не найдены"_s;
    case EIO:
        return u"ошибка ввода-вывода (неисправен диск или носитель)"_s;
#ifdef ETXTBSY
    case ETXTBSY:
#endif
    case EBUSY:
        return u"файл занят другой программой"_s;
    case EISDIR:
        return u"на месте файла находится папка"_s;
    case ENOTDIR:
        return u"часть пути не является папкой"_s;
    case ENAMETOOLONG:
        return u"слишком длинный путь к файлу"_s;
    case EMFILE:
    case ENFILE:
        return u"открыто слишком много файлов"_s;
    case ENOMEM:
        return u"недостаточно памяти"_s;
    default:
        return u"системная ошибка %1"_s.arg(code);
    }
}

// The fault is not cleared once it fires; it lasts until this is called again with code 0.
void SetWriteFaultForTesting(const QString &fileName, int code)
{
    g_faultName = fileName;
    g_faultCode = code;
}

#ifdef Q_OS_UNIX

// discard() first, so reopening a writer drops any earlier temporary.
FileError DurableFileWriter::open(const QString &path)
{
    discard();
    // A link keeps pointing where it pointed: its target is what changes.
    m_target = path;
    const QFileInfo linkInfo(path);
    // An existing link is resolved so that the temporary sits in the target's folder and the
    // rename replaces the target, not the link. A dangling link is not resolved and stays the name
    // that is replaced.
    if (linkInfo.isSymLink() && linkInfo.exists())
        m_target = linkInfo.canonicalFilePath();

    struct stat old { };
    // stat follows links; when it fails, no old file is assumed and the zeroed owner and mode read
    // below are never used.
    m_replacing = ::stat(Native(m_target).constData(), &old) == 0;
    // A folder, FIFO or device at the name is refused with code 0 before any temporary exists, so
    // there is nothing to clean up.
    if (m_replacing && !S_ISREG(old.st_mode))
        return { 0, u"на месте файла данных находится не обычный файл"_s };
    m_uid = old.st_uid;
    m_gid = old.st_gid;
    // Keeps the permission, set-ID and sticky bits and drops the file-type bits, which fchmod
    // would not take.
    m_mode = old.st_mode & 07777;
    if (const int fault = InjectedFault(m_target))
        return Failure(fault);

    // mkstemp overwrites the trailing XXXXXX in place, hence the writable array that becomes
    // m_temp. It creates the file exclusively with mode 0600, so an existing name is never reused.
    QByteArray temp = Native(m_target + kTempInfix + u"XXXXXX"_s);
    const int fd = Sys().mkstemp(temp.data());
    if (fd < 0)
        return Failure(errno);
    m_fd = fd;
    m_temp = temp;
    m_size = 0;
    m_writeBackFrom = 0;
    return {};
}

FileError DurableFileWriter::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return fail(EBADF);
    for (qsizetype from = 0; from < bytes.size(); from += kWriteBackPiece) {
        // Bytes go out in slices of at most one piece (1 MiB).
        const QByteArrayView part = bytes.sliced(from, std::min(kWriteBackPiece, bytes.size() - from));
        if (const int rc = WriteAll(m_fd, part))
            return fail(rc);
        m_size += part.size();
#ifdef SYNC_FILE_RANGE_WRITE
        // Write-back starts only once more than one piece is out. For a single 3 MiB write, the
        // first slice leaves m_size at 1 MiB with no call; the second starts 0–2 MiB, and the
        // third starts 2–3 MiB. The result is ignored because the fdatasync in complete() is what
        // counts.
        if (m_size > kWriteBackPiece) {
            (void)Sys().syncFileRange(
                m_fd, off_t(m_writeBackFrom), off_t(m_size - m_writeBackFrom), SYNC_FILE_RANGE_WRITE);
            m_writeBackFrom = m_size;
        }
#endif
    }
    return {};
}

FileError DurableFileWriter::complete()
{
    if (m_fd < 0)
        return fail(EBADF);
    // The replaced file's owner and mode survive; a new file gets what the
    // user's mask allows, as an ordinary created file would.
    if (m_replacing) {
        // Only root may give a file away; for anybody else the owner is
        // the writer already, and a group they are not in is refused.
        if (Sys().fchown(m_fd, uid_t(m_uid), gid_t(m_gid)) != 0)
            (void)Sys().fchown(m_fd, uid_t(-1), gid_t(m_gid));
        // The mode is set after the owner because a change of owner may clear the set-user-ID and
        // set-group-ID bits.
        if (Sys().fchmod(m_fd, mode_t(m_mode)) != 0)
            return fail(errno);
    } else if (Sys().fchmod(m_fd, 0666 & ~CurrentUmask()) != 0) {
        return fail(errno);
    }
    // The data is flushed before close and rename, so the new name can only ever show content that
    // is already on the disk.
    if (const int rc = DataSync(m_fd))
        return fail(rc);
    // m_fd is marked closed before close() is called, so a failing close is not repeated by
    // discard(). replace() also reads m_fd < 0 as proof that complete() succeeded.
    const int fd = std::exchange(m_fd, -1);
    if (Sys().close(fd) != 0)
        return fail(errno);
    return {};
}

FileError DurableFileWriter::replace()
{
    // Requires a temporary file whose descriptor complete() has already closed.
    if (m_temp.isEmpty() || m_fd >= 0)
        return fail(EBADF); // not complete
    if (Sys().rename(m_temp.constData(), Native(m_target).constData()) != 0)
        return fail(errno);
    // After the rename, the temporary's name is the data file, so it is forgotten here to keep
    // discard() from unlinking it. A failing folder flush is still reported, though the new
    // content is already in place.
    m_temp.clear();
    return SyncFolder(QFileInfo(m_target).absolutePath());
}

// Close and unlink errors are ignored. A second call does nothing, since m_fd is -1 and m_temp is
// empty.
void DurableFileWriter::discard()
{
    if (m_fd >= 0)
        Sys().close(std::exchange(m_fd, -1));
    if (!m_temp.isEmpty())
        Sys().unlink(m_temp.constData());
    m_temp.clear();
}

// Every failure drops the temporary file, which leaves discard() as the only call still useful.
FileError DurableFileWriter::fail(int code)
{
    discard();
    return Failure(code);
}

FileError SyncFolder(const QString &dir)
{
    // O_DIRECTORY makes a path that is not a folder fail here rather than be flushed as a file.
    const int fd = Sys().open(Native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Failure(errno);
    int rc;
    do
        rc = Sys().fsync(fd);
    while (rc != 0 && errno == EINTR);
    // errno is taken before close(), which may change it.
    const int code = rc == 0 ? 0 : errno;
    Sys().close(fd);
    // Some file systems cannot flush a folder at all; that is no failure.
    if (code != 0 && code != EINVAL && code != ENOTSUP)
        return Failure(code);
    return {};
}

FileError RenameDurably(const QString &from, const QString &to)
{
    // rename replaces an existing target in one step; only the target's folder is flushed
    // afterwards.
    if (Sys().rename(Native(from).constData(), Native(to).constData()) != 0)
        return Failure(errno);
    return SyncFolder(QFileInfo(to).absolutePath());
}

FileError RemoveDurably(const QString &path)
{
    // A missing file is no failure, but its folder is still flushed.
    if (Sys().unlink(Native(path).constData()) != 0 && errno != ENOENT)
        return Failure(errno);
    return SyncFolder(QFileInfo(path).absolutePath());
}

FileError ReadRegularFile(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Failure(errno, Access::Read);
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return Failure(code, Access::Read);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return { 0, u"это не обычный файл"_s };
    }
    // Straight into the result as far as the file's size; what a file that
    // has grown since holds beyond it comes through a buffer.
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    char buffer[1 << 12];
    for (;;) {
        const bool sized = got < bytes.size();
        const ssize_t n = sized ? ::read(fd, bytes.data() + got, size_t(bytes.size() - got))
                                : ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            // On a read error the partial bytes are dropped, so a caller never sees half a file.
            bytes.clear();
            return Failure(code, Access::Read);
        }
        if (n == 0)
            break;
        if (!sized)
            bytes.append(buffer, n);
        got += n;
    }
    ::close(fd);
    // If stat said 10 but only 6 come before end of file, the result is cut to 6.
    bytes.truncate(got); // a file that has shrunk since
    return {};
}

DurableAppendFile::~DurableAppendFile()
{
    // The destructor only closes; the file stays on disk.
    close();
}

FileError DurableAppendFile::open(const QString &path, qint64 keepSize)
{
    close();
    // Taken before open(), which may create the file through O_CREAT; only a newly created file
    // needs its folder flushed.
    const bool existed = QFileInfo::exists(path);
    const int fd = Sys().open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return Failure(errno);
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno;
        Sys().close(fd);
        return S_ISREG(st.st_mode) ? Failure(code) : FileError { 0, u"это не обычный файл"_s };
    }
    // If a torn append left 130 bytes and keepSize is 100, the file is cut to 100 and the next
    // append starts at byte 100.
    if (st.st_size > keepSize && Sys().ftruncate(fd, keepSize) != 0) {
        const int code = errno;
        Sys().close(fd);
        return Failure(code);
    }
    if (Sys().lseek(fd, keepSize, SEEK_SET) < 0) {
        const int code = errno;
        Sys().close(fd);
        return Failure(code);
    }
    m_fd = fd;
    m_path = path;
    m_size = keepSize;
    if (!existed) {
        // On a failing folder flush the descriptor is closed, so isOpen() reports false.
        if (FileError e = SyncFolder(QFileInfo(path).absolutePath()); e.failed()) {
            close();
            return e;
        }
    }
    return {};
}

FileError DurableAppendFile::append(QByteArrayView bytes)
{
    if (m_fd < 0)
        return Failure(EBADF);
    // The test fault is checked before any bytes go out, so it takes the same recovery path as a
    // real failure.
    int code = InjectedFault(m_path);
    if (code == 0)
        code = WriteAll(m_fd, bytes);
    if (code == 0)
        code = DataSync(m_fd);
    if (code == 0) {
        // m_size grows only after both the write and the flush succeed, so it always marks the end
        // of the last complete append.
        m_size += bytes.size();
        return {};
    }
    // What went out of this append must not stay as a torn tail that a
    // later, complete append would follow.
    if (Sys().ftruncate(m_fd, m_size) != 0 || Sys().lseek(m_fd, m_size, SEEK_SET) < 0)
        close();
    return Failure(code);
}

FileError DurableAppendFile::remove()
{
    // The path is copied before close(); a never-opened file has an empty path, and nothing is
    // removed for it.
    const QString path = m_path;
    close();
    if (path.isEmpty())
        return {};
    if (Sys().unlink(Native(path).constData()) != 0 && errno != ENOENT)
        return Failure(errno);
    return SyncFolder(QFileInfo(path).absolutePath());
}

void DurableAppendFile::close()
{
    if (m_fd >= 0)
        Sys().close(m_fd);
    // m_path is kept, so remove() still finds the file after close().
    m_fd = -1;
}

FileError MakeFolderDurably(const QString &path)
{
    // mode 0777 is narrowed by the user's mask.
    if (::mkdir(Native(path).constData(), 0777) != 0) {
        const int code = errno;
        // An existing folder is accepted without a flush; a file of that name is reported as
        // ENOTDIR.
        if (code == EEXIST && QFileInfo(path).isDir())
            return {};
        return Failure(code == EEXIST ? ENOTDIR : code);
    }
    return SyncFolder(QFileInfo(path).absolutePath());
}

FileError HardLink(const QString &from, const QString &to)
{
    if (Sys().link(Native(from).constData(), Native(to).constData()) != 0)
        return Failure(errno);
    return {};
}

bool LinkRefused(int code)
{
    // These are the errors after which a copy of the bytes replaces the link: another device
    // (EXDEV), refusal (EPERM), no support (EOPNOTSUPP, ENOTSUP, ENOSYS) or too many links
    // (EMLINK).
    return code == EXDEV || code == EPERM || code == EOPNOTSUPP || code == ENOTSUP || code == EMLINK
        || code == ENOSYS;
}

FileIdentity IdentityOf(const QString &path)
{
    struct stat st { };
    // A failed stat gives the all-default identity, so two missing files compare equal.
    if (::stat(Native(path).constData(), &st) != 0)
        return {};
#ifdef Q_OS_DARWIN
    const timespec &changed = st.st_mtimespec;
    const timespec &statusChanged = st.st_ctimespec;
#else
    const timespec &changed = st.st_mtim;
    const timespec &statusChanged = st.st_ctim;
#endif
    // Seconds times 10^9 plus nanoseconds, so 1 s and 500000000 ns give 1500000000.
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return { true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), ns(changed),
        ns(statusChanged) };
}

#else // not Unix: Qt's own file classes, without the flushes to the disk.

FileError MakeFolderDurably(const QString &path)
{
    if (QFileInfo(path).isDir())
        return {};
    if (QFileInfo::exists(path) || !QDir().mkdir(path))
        return Failure(QFileInfo::exists(path) ? ENOTDIR : EIO);
    return {};
}

// Second names are left to a copy of the bytes.
FileError HardLink(const QString &, const QString &)
{
    // Always ENOSYS, which LinkRefused accepts, so the caller falls back to a copy.
    return Failure(ENOSYS);
}

bool LinkRefused(int code)
{
    return code == ENOSYS;
}

FileIdentity IdentityOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // Device is 0 here, and Qt's millisecond times are scaled to nanoseconds.
    return { true, 0, quint64(info.birthTime().toMSecsSinceEpoch()), info.size(),
        info.lastModified().toMSecsSinceEpoch() * 1000000,
        info.metadataChangeTime().toMSecsSinceEpoch() * 1000000 };
}

FileError DurableFileWriter::open(const QString &path)
{
    discard();
    if (const int fault = InjectedFault(path))
        return Failure(fault);
    // QSaveFile writes into a temporary of its own; only commit() replaces the file at path.
    m_file = std::make_unique<QSaveFile>(path);
    m_size = 0;
    if (!m_file->open(QIODevice::WriteOnly))
        return fail(EIO);
    return {};
}

FileError DurableFileWriter::write(QByteArrayView bytes)
{
    if (!m_file || m_file->write(bytes.data(), bytes.size()) != bytes.size())
        return fail(EIO);
    m_size += bytes.size();
    return {};
}

FileError DurableFileWriter::complete()
{
    // flush() only hands buffered bytes to the system; nothing is forced to the disk.
    if (!m_file || !m_file->flush())
        return fail(EIO);
    return {};
}

FileError DurableFileWriter::replace()
{
    if (!m_file || !m_file->commit())
        return fail(EIO);
    m_file.reset();
    return {};
}

void DurableFileWriter::discard()
{
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
}

FileError DurableFileWriter::fail(int code)
{
    // The reason is read before discard(), which destroys the QSaveFile that holds it.
    const QString reason = m_file ? m_file->errorString() : SystemReason(code);
    discard();
    return { code, reason };
}

FileError SyncFolder(const QString &)
{
    return {};
}

FileError RenameDurably(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        return { EIO, u"не удалось переименовать файл"_s };
    return {};
}

FileError RemoveDurably(const QString &path)
{
    QFile::remove(path);
    return {};
}

FileError ReadRegularFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return { 0, u"это не обычный файл"_s };
    if (!file.open(QIODevice::ReadOnly))
        return { EIO, file.errorString() };
    bytes = file.readAll();
    return {};
}

DurableAppendFile::~DurableAppendFile()
{
    close();
}

FileError DurableAppendFile::open(const QString &path, qint64 keepSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.resize(keepSize))
        return { EIO, file.errorString() };
    // No descriptor is kept here; m_fd = 0 only makes isOpen() true.
    m_fd = 0;
    m_path = path;
    m_size = keepSize;
    return {};
}

FileError DurableAppendFile::append(QByteArrayView bytes)
{
    QFile file(m_path);
    // The file is reopened in append mode for each call.
    if (!file.open(QIODevice::Append) || file.write(bytes.data(), bytes.size()) != bytes.size())
        return { EIO, file.errorString() };
    m_size += bytes.size();
    return {};
}

FileError DurableAppendFile::remove()
{
    close();
    QFile::remove(m_path);
    return {};
}

void DurableAppendFile::close()
{
    m_fd = -1;
}

#endif

FileError WriteFileDurably(const QString &path, QByteArrayView bytes)
{
    // Each step runs only if the previous one succeeded. On failure, the writer's destructor
    // removes the temporary.
    DurableFileWriter file;
    FileError e = file.open(path);
    if (!e.failed())
        e = file.write(bytes);
    if (!e.failed())
        e = file.complete();
    if (!e.failed())
        e = file.replace();
    return e;
}

DurableFileWriter::~DurableFileWriter()
{
    discard();
}

int RemoveLeftoverTemporaries(const QString &dir, const QString &fileName)
{
    // Ours ("name.tarvik-XXXXXX") and those of the earlier way of saving
    // ("name.XXXXXX", six small letters and digits, at least one digit, so
    // that a clerk's own "name.backup" is left alone).
    static const QRegularExpression tail(u"^(\\.tarvik-[A-Za-z0-9]{6}|\\.(?=[a-z]*[0-9])[a-z0-9]{6})$"_s);
    int removed = 0;
    const QDir folder(dir);
    // The wildcard filter may match more loosely than wanted, so startsWith checks the prefix
    // again and the rest must match tail exactly. "data.dbf.tarvik-a1B2c3" and "data.dbf.ab12cd"
    // are removed; "data.dbf.backup" has no digit and stays.
    for (const QString &entry :
        folder.entryList({ fileName + u".*"_s }, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.startsWith(fileName) || !tail.match(QStringView(entry).mid(fileName.size())).hasMatch())
            continue;
#ifdef Q_OS_UNIX
        if (Sys().unlink(Native(folder.filePath(entry)).constData()) == 0)
#else
        if (QFile::remove(folder.filePath(entry)))
#endif
            ++removed;
    }
    // Counts only the files actually removed; a failing unlink is skipped silently.
    return removed;
}

} // namespace platform
