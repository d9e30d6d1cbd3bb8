#include "packetSamples.h"

#include "platform/systemCalls.h"
#include "store/packetReader.h"
#include "store/packetWriter.h"
#include "store/rowStore.h"
#include "store/storeError.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace packetsamples;
using namespace store;
using namespace Qt::StringLiterals;

namespace {

Packet Employees(int count)
{
    Packet p;
    p.columns = EmployeeColumns();
    for (int i = 1; i <= count; ++i) {
        p.rows.push_back(Employee(RowInserted, i, u"Имя", u"Фамилия", u"Отчество"));
        p.changeLog.push_back({ quint32(i), 0, 4 });
    }
    p.autoIncValue = count + 1;
    return p;
}

QByteArray Content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The write failed, said so with the file's name, and left the old file
// and no temporary file behind.
// The write fails naming the file and the reason, and leaves the old
// content and no temporary file.
void ExpectFailedWrite(
    const QString &path, const Packet &packet, const QByteArray &oldContent, const QString &reason)
{
    try {
        WritePacketFile(path, packet);
        ADD_FAILURE() << "write reported success";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(reason)) << e.message().toStdString();
    }
    EXPECT_EQ(Content(path), oldContent);
    const QStringList left = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden);
    EXPECT_LE(left.size(), oldContent.isNull() ? 0 : 1) << left.join(u' ').toStdString();
}

// The packet's rows packed as a table keeps them.
RowStore Stored(const Packet &packet)
{
    RowStore rows;
    rows.reset(packet.columns.size());
    for (const PacketRow &row : packet.rows)
        rows.append(row.state, row.values);
    return rows;
}

// The files in the folder: the old file alone, no temporary one beside it.
QStringList FilesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// A disk that is full once the bytes written reach a limit.
class FillingDisk : public platform::SystemCalls {
public:
    explicit FillingDisk(qint64 room)
        : m_room(room)
    {
        platform::SetSystemCallsForTesting(this);
    }
    ~FillingDisk() override { platform::SetSystemCallsForTesting(nullptr); }
    ssize_t write(int fd, const void *bytes, size_t count) override
    {
        if (written + qint64(count) > m_room) {
            ++refused;
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = SystemCalls::write(fd, bytes, count);
        if (n > 0)
            written += n;
        return n;
    }
    std::atomic<qint64> written = 0;
    std::atomic<int> refused = 0;

private:
    qint64 m_room;
};

constexpr qint64 kMegabyte = 1 << 20;

} // namespace

// Also a file of a few megabytes, which goes to the disk in pieces.
TEST(PacketFile, WritesReplacesAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Employees.xml"_s);
    WritePacketFile(path, Employees(1));
    for (const int employees : { 2, 40000, 3 }) {
        SCOPED_TRACE(employees);
        const Packet packet = Employees(employees);
        WritePacketFile(path, packet);
        EXPECT_EQ(Content(path), WritePacket(packet));
        EXPECT_EQ(ReadPacketFile(path), packet);
    }
}

TEST(PacketFile, ReadErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"Nothing.xml"_s);
    const QString broken = dir.filePath(u"Broken.xml"_s);
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<DATAPACKET><ROWDATA>");
    f.close();
    for (const QString &path : { missing, broken }) {
        try {
            ReadPacketFile(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const StoreError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
        }
    }
}

TEST(PacketFile, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Employees.xml"_s);
    WritePacketFile(path, Employees(1));
    const QByteArray old = Content(path);

    // A folder that does not exist.
    ExpectFailedWrite(dir.filePath(u"missing/Employees.xml"_s), Employees(1), {}, u"не найдены"_s);

    // A file system that refuses to grow the file past a size: for a packet
    // small enough to sit in the write buffer until the end, for one written
    // straight through, and for one that fails after some pieces of it went
    // to the disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct Case {
        rlim_t limit;
        int employees;
    };
    for (const Case c : { Case { 1024, 20 }, Case { 1024, 400 }, Case { 2500000, 40000 } }) {
        SCOPED_TRACE(c.employees);
        rlimit small = saved;
        small.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        ExpectFailedWrite(path, Employees(c.employees), old, u"превысил допустимый размер"_s);
        setrlimit(RLIMIT_FSIZE, &saved);
    }
}

TEST(PacketFile, ReadOnlyFolderLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Employees.xml"_s);
    WritePacketFile(path, Employees(1));
    const QByteArray old = Content(path);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(dir.filePath(u"probe"_s));
    if (probe.open(QIODevice::WriteOnly)) { // the super-user writes anyway
        probe.remove();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "permissions do not bind this user";
    }
    ExpectFailedWrite(path, Employees(2), old, u"нет прав"_s);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The streamed file holds exactly WritePacket's bytes, from rows given one
// by one and from a table's packed rows, and the pieces shown on the way
// are those bytes in order.
TEST(PacketFile, StreamedFileHoldsWritePacketsBytesPieceByPiece)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Employees.xml"_s);
    for (const int employees : { 0, 100000 }) {
        const Packet packet = Employees(employees);
        const RowStore rows = Stored(packet);
        PacketView stored = packet;
        stored.store = &rows;
        for (const PacketView &view : { PacketView(packet), stored }) {
            SCOPED_TRACE(testing::Message() << employees << (view.store ? " stored" : " given"));
            QByteArray seen;
            int pieces = 0;
            platform::DurableFileWriter file;
            ASSERT_FALSE(file.open(path).failed());
            const platform::FileError e = StreamPacket(view, file, [&](QByteArrayView piece) {
                // A slow first write: the next pieces wait in line meanwhile.
                if (pieces++ == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                seen += piece;
            });
            ASSERT_FALSE(e.failed()) << e.reason.toStdString();
            ASSERT_FALSE(file.complete().failed());
            ASSERT_FALSE(file.replace().failed());
            const QByteArray expected = WritePacket(view);
            EXPECT_EQ(Content(path), expected);
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(file.size(), expected.size());
            EXPECT_GE(pieces, employees == 0 ? 1 : 5);
            EXPECT_EQ(FilesIn(dir.path()), QStringList { u"Employees.xml"_s });
        }
    }
}

// A write refused in the third piece, and a row that cannot be written
// found after some pieces went out: the old file stays, no temporary file
// does, and the writing thread has ended when the call returns.
TEST(PacketFile, FailureWhileStreamingLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Employees.xml"_s);
    WritePacketFile(path, Employees(1));
    const QByteArray old = Content(path);
    const Packet large = Employees(100000);
    ASSERT_GT(WritePacket(large).size(), 5 * kMegabyte);
    {
        FillingDisk disk(2 * kMegabyte + kMegabyte / 2);
        ExpectFailedWrite(path, large, old, u"на диске нет свободного места"_s);
        EXPECT_EQ(disk.refused, 1); // nothing more is written after a refusal
        EXPECT_GT(disk.written, kMegabyte + kMegabyte / 2); // two pieces went out
    }

    Packet mistyped = large;
    mistyped.rows[99990].values[1] = qint64(7); // a number in a text column
    const RowStore rows = Stored(mistyped);
    PacketView stored = mistyped;
    stored.store = &rows;
    for (const PacketView &view : { PacketView(mistyped), stored }) {
        SCOPED_TRACE(view.store ? "stored" : "given");
        qint64 shown = 0;
        platform::DurableFileWriter file;
        ASSERT_FALSE(file.open(path).failed());
        EXPECT_THROW(
            StreamPacket(view, file, [&](QByteArrayView piece) { shown += piece.size(); }), StoreError);
        EXPECT_GT(shown, 2 * kMegabyte); // the failure met mid-stream
        EXPECT_EQ(Content(path), old);
        EXPECT_EQ(FilesIn(dir.path()), QStringList { u"Employees.xml"_s });
    }
}
