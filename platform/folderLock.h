#pragma once

#include "platform/durableFile.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {

// Who holds a folder's lock, as its holder wrote it into the lock file.
struct LockHolder {
    qint64 pid = 0;
    QString host; // the computer's name
    QString machine; // the system's identity of the computer, when known
    QString user; // the login name
    QDateTime started; // invalid when the lock does not say

    // This process's own entry.
    static LockHolder Me();
    // Computers cloned from one image share a name; their identities differ.
    bool onThisComputer() const;
    bool operator==(const LockHolder &) const = default;
    QByteArray toBytes() const;
    // Nothing for bytes that name no holder (empty, or written by something else).
    static std::optional<LockHolder> FromBytes(const QByteArray &bytes);
};

// A lock file that keeps a second program off a folder, also a folder shared
// over the network. The file lock the system keeps on it (flock) is what
// holds it: the system lets it go with the process, however it ends, so a
// lock file left behind by a crash is taken over. The file's text names the
// holder for whoever is refused. A network file system whose locks do not
// reach other computers cannot tell a copy that runs there from one that
// crashed: such a lock is told as "unknown" and taken over only when asked.
class FolderLock {
public:
    enum class Outcome {
        Taken,
        NoLockHere, // no lock file can be made (a read-only folder): nothing can be written either
        Running, // held by a copy that runs
        Unknown, // left by a copy on another computer that may or may not still run
        Failed, // the lock file cannot be written: `error`
        Damaged, // the lock file can be neither read nor taken over
    };
    struct Result {
        Outcome outcome = Outcome::Taken;
        std::optional<LockHolder> holder; // Running, Unknown: who holds it, when it says
        FileError error; // Failed
    };

    explicit FolderLock(QString path);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // takeOver: the holder of a lock of another computer that the clerk has
    // made sure no longer runs there; a lock that names anyone else by now
    // is told as Unknown again.
    Result tryLock(const std::optional<LockHolder> &takeOver = std::nullopt);
    // Removes the lock file and lets the lock go.
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }

    // Who holds the lock at path now; nothing when nobody does, as far as
    // can be told from here (a lock of another computer counts as held).
    static std::optional<LockHolder> HolderOf(const QString &path);

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace platform
