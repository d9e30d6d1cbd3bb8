#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#ifndef Q_OS_UNIX
#include <QSaveFile>

#include <memory>
#endif

namespace platform {

// What a failed file operation reports: the system's error number (0 when
// the failure has none, such as a data file that is not a regular file)
// and a short Russian reason the clerk can read.
struct FileError {
    int code = 0;
    QString reason;
    bool failed() const { return !reason.isEmpty(); }
};

// The system's error number in Russian words: "на диске нет свободного места", ...,
// worded for the kind of operation that failed.
enum class Access { Write, Read };
QString SystemReason(int code, Access access = Access::Write);

// Replaces the file at path with bytes so that after a crash or power loss
// it holds either the old or the new content: a temporary file beside it is
// written, flushed to the disk (its result checked), given the owner, group
// and mode of the file it replaces, renamed over it, and the folder is
// flushed too. A link is followed: its target is replaced. On failure the
// old file is untouched and no temporary file stays behind.
FileError WriteFileDurably(const QString &path, QByteArrayView bytes);

// The same replacement for bytes that come in pieces, each written while
// the next is made: open(), write() as often as there are pieces,
// complete() once all are there, and replace(). Until replace() the old
// file is untouched; a failure, discard() or the destructor removes the
// temporary file. After a failure only discard() is left to call.
// write() may be called on another thread than the rest, as long as the
// calls do not overlap.
class DurableFileWriter {
public:
    DurableFileWriter() = default;
    ~DurableFileWriter();
    DurableFileWriter(const DurableFileWriter &) = delete;
    DurableFileWriter &operator=(const DurableFileWriter &) = delete;

    // Makes the temporary file beside path (a link's target).
    FileError open(const QString &path);
    // Appends bytes; once the file is larger than one piece of a
    // megabyte, its way to the disk is started as it grows.
    FileError write(QByteArrayView bytes);
    // Gives the temporary file the owner, group and mode of the file it
    // replaces and flushes it to the disk.
    FileError complete();
    // Renames the complete temporary file over the old one and flushes the folder.
    FileError replace();
    void discard();
    qint64 size() const { return m_size; }

private:
    FileError fail(int code);
    QString m_target;
    QByteArray m_temp; // the temporary file's name, as the system has it
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_writeBackFrom = 0; // what is written beyond this has not been started to the disk
    bool m_replacing = false; // an old file is there
    quint32 m_uid = 0, m_gid = 0, m_mode = 0; // the old file's
#ifndef Q_OS_UNIX
    std::unique_ptr<QSaveFile> m_file;
#endif
};

// Removes the temporary files that an interrupted WriteFileDurably (or an
// older version of the program) left beside fileName in dir. Run only while
// holding the data folder's lock. Returns how many were removed.
int RemoveLeftoverTemporaries(const QString &dir, const QString &fileName);

// Whole-file read that refuses what is not a regular file (a FIFO would
// block, a device would never end).
FileError ReadRegularFile(const QString &path, QByteArray &bytes);

// What tells one version of a file from another without reading it: its
// device and file number, size, time of last change and time of the last
// change of its status (nanoseconds where the system keeps them). The
// latter no user tool can set back, as `cp -p` or `touch` do the former.
// Both "missing" when there is no such file.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 number = 0;
    qint64 size = 0;
    qint64 changedNs = 0;
    qint64 statusChangedNs = 0;
    bool operator==(const FileIdentity &) const = default;
};
FileIdentity IdentityOf(const QString &path);

// Flushes a folder's entries (a created, renamed or removed file) to the disk.
FileError SyncFolder(const QString &dir);

// Renames a file (or folder) and flushes the folder, so that the new name
// is on the disk when it returns.
FileError RenameDurably(const QString &from, const QString &to);
// Removes a file and flushes its folder; a file that is not there is no failure.
FileError RemoveDurably(const QString &path);

// Makes the folder (its parent must exist) and flushes the parent; one
// that is already there is no failure, anything else in its place is.
FileError MakeFolderDurably(const QString &path);

// Gives the file at `from` (a link there is followed) the second name `to`,
// which must not exist yet: both names then stand for the same bytes, and
// a later replacement of either (a rename over it) leaves the other alone.
FileError HardLink(const QString &from, const QString &to);
// Whether HardLink failed only because this file system, or this system,
// gives no second names here (another device, no support, refused by a
// protection, too many names): a copy of the bytes does instead.
bool LinkRefused(int code);

// An append-only file whose every append reaches the disk before it
// returns. A failed append is cut away again, so the file always ends
// with a complete append.
class DurableAppendFile {
public:
    DurableAppendFile() = default;
    ~DurableAppendFile();
    DurableAppendFile(const DurableAppendFile &) = delete;
    DurableAppendFile &operator=(const DurableAppendFile &) = delete;

    // Opens (creating when missing) for appending after the first keepSize
    // bytes; anything beyond them (a torn last append) is cut away.
    FileError open(const QString &path, qint64 keepSize);
    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const { return m_size; }
    FileError append(QByteArrayView bytes);
    // Closes and removes the file, and flushes the folder.
    FileError remove();
    void close();

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
};

// Tests only: the next writes or appends to a file with this name (the
// name alone, not the folder) fail with the given error number; 0 ends it.
void SetWriteFaultForTesting(const QString &fileName, int code);

} // namespace platform
