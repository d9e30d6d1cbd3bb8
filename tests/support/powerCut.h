#pragma once

// A disk that a power cut can interrupt. PowerCutDisk stands between the
// durable file services and the system while a test runs: every call still
// reaches the real files, and beside them it keeps what the disk is sure to
// hold (what was flushed) and what is only in the system's memory (what was
// not yet). At every flush it notes a point; each point gives the states the
// folder may be found in when the power goes at that moment.
//
// What a lost flush may leave, and why:
// - A file's data: what its last fdatasync covered, followed by any number
//   of the writes since, in their order, the last of them possibly cut in
//   half or, where it made the file longer, reaching the disk as its length
//   alone (zeros: the size was written, the data not). A disk can also write
//   the pages of several unflushed writes out of order; the store flushes
//   each write before the next, so the prefixes are what matters to it.
// - A folder's names (a file created, renamed or removed): what its last
//   fsync covered, plus any subset of the operations since, applied in
//   their order. ext4 and xfs journal these operations in order and so only
//   ever leave a prefix of them, but the program also runs from file systems
//   without such a journal (a USB stick), and POSIX promises nothing before
//   the folder's fsync; the prefixes are among the subsets.
// - Owners, modes and times are not modelled.

#include "platform/systemCalls.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

#ifdef Q_OS_UNIX

namespace testsupport {

// One state a folder may hold after a power cut.
struct CrashState {
    std::map<QString, QByteArray> files; // by name
    QString how; // what of the unflushed work it holds, for failure messages
    // Writes the files into dir, which must exist.
    void materialise(const QString &dir) const;
};

// The folder as the disk knows it at one moment.
struct DiskModel {
    struct Write {
        qint64 offset = 0;
        QByteArray bytes;
        bool truncate = false; // the file's size set to offset instead
    };
    struct File {
        QByteArray synced;
        std::vector<Write> unsynced;
    };
    struct NameChange {
        enum Kind { Create, Rename, Unlink } kind;
        QString name;
        QString to; // Rename
        size_t file;
    };
    std::vector<File> files;
    std::map<QString, size_t> synced; // names as the folder's last fsync left them
    std::vector<NameChange> unsynced;
};

class PowerCutDisk final : public platform::SystemCalls {
public:
    struct Point {
        QString what; // the flush about to be made, or the test's own words
        int mark = 0; // the test's mark when it was reached
        DiskModel disk;
    };

    // Watches folder, whose regular files as they are now count as on the
    // disk, and routes the durable file services through itself until it
    // is destroyed.
    explicit PowerCutDisk(const QString &folder);
    ~PowerCutDisk() override;
    PowerCutDisk(const PowerCutDisk &) = delete;
    PowerCutDisk &operator=(const PowerCutDisk &) = delete;

    // Kept with every point from now on (how far the test has got).
    void setMark(int mark) { m_mark = mark; }
    // A point where no flush is made (after the last one, say).
    void addPoint(const QString &what);
    const std::vector<Point> &points() const { return m_points; }

    // The states the folder may be in after a power cut at this point:
    // every one when there are at most `limit` combinations, else the four
    // extremes (no unflushed data or names, all of them, and each without
    // the other) and a sample of the rest drawn with a fixed seed.
    static std::vector<CrashState> StatesAt(const Point &point, size_t limit);
    // Only what was flushed; and everything, flushed or not.
    static CrashState Flushed(const Point &point);
    static CrashState Everything(const Point &point);

    int open(const char *path, int flags, mode_t mode) override;
    int mkstemp(char *pathTemplate) override;
    ssize_t write(int fd, const void *bytes, size_t count) override;
    int ftruncate(int fd, off_t size) override;
    int fdatasync(int fd) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const char *from, const char *to) override;
    int unlink(const char *path) override;

private:
    struct Handle {
        bool folder = false;
        size_t file = 0;
        QString name;
    };
    // The name within the watched folder, or empty for a path elsewhere
    // or for a folder in it.
    QString nameIn(const char *path) const;
    bool isFolder(const char *path) const;
    size_t newFile(const QString &name);
    void changeName(const DiskModel::NameChange &change);
    int flush(int fd, const char *call);

    QString m_folder; // canonical
    int m_mark = 0;
    DiskModel m_disk;
    std::map<QString, size_t> m_names; // as they are now, flushed or not
    std::map<int, Handle> m_handles;
    std::vector<Point> m_points;
};

} // namespace testsupport

#endif
