/*
 * Covers ReadRegularFile and IdentityOf. The first must return every byte of a regular file
 * whatever its size, including files that report no size. It must refuse a missing path, a folder
 * or a pipe, and on refusal it leaves the output empty rather than holding old contents. The
 * second must tell apart two states of a path that a same-size, same-content check alone would
 * take as equal.
 */
#include "platform/durableFile.h"
#include "support/testSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using testsupport::WriteFile;

namespace {

TEST(ReadRegularFile, ReadsEveryByteWhateverTheSize)
{
    QTemporaryDir dir;
    // The sizes cover an empty file, one byte, both sides of 4096 and reads beyond 64 KiB and 1
    // MiB, so any chunked reading loop meets its edges.
    for (const qsizetype size : { 0, 1, 4095, 4096, 65537, (1 << 20) + 3 }) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + 3);
        const QString path = dir.filePath(u"f"_s);
        WriteFile(path, bytes);
        // The buffer starts as "old", so a read that appended instead of replacing would fail the
        // comparison.
        QByteArray read = "old";
        EXPECT_FALSE(platform::ReadRegularFile(path, read).failed());
        EXPECT_EQ(read, bytes);
    }
}

#ifdef Q_OS_LINUX
// The system's own files report no size and still have bytes: what lies
// beyond the size the file had when opened is read all the same.
TEST(ReadRegularFile, ReadsBeyondTheSizeTheFileReported)
{
    QByteArray read;
    ASSERT_FALSE(platform::ReadRegularFile(u"/proc/self/status"_s, read).failed());
    EXPECT_TRUE(read.contains("Name:"));
}
#endif

TEST(ReadRegularFile, RefusesWhatIsNoRegularFile)
{
    QTemporaryDir dir;
    QByteArray read = "old";
    EXPECT_TRUE(platform::ReadRegularFile(dir.filePath(u"missing"_s), read).failed());
    // Only the first refusal checks the buffer, and it must be emptied, not left as "old".
    EXPECT_TRUE(read.isEmpty());
    EXPECT_TRUE(platform::ReadRegularFile(dir.path(), read).failed());
#ifdef Q_OS_UNIX
    const QString fifo = dir.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading would normally block until a writer appears, so merely returning
    // shows the file type is checked before any blocking open.
    EXPECT_TRUE(platform::ReadRegularFile(fifo, read).failed()); // and does not wait for a writer
#endif
}

// The first replacement has the same bytes but a modification time 60 seconds earlier and a new
// file in place of the old. The second change is rewritten in place at the same size with the time
// 60 seconds later. Both must compare unequal to the identity taken before them.
TEST(FileIdentity, TellsAnotherVersionOfTheFileApart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f"_s);
    EXPECT_FALSE(platform::IdentityOf(path).exists);
    WriteFile(path, "abc");
    const platform::FileIdentity first = platform::IdentityOf(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3);
    EXPECT_EQ(platform::IdentityOf(path), first);

    // Replaced by another file of the same bytes.
    WriteFile(path + u".new"_s, "abc");
    QFile(path + u".new"_s)
        .setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + u".new"_s, path));
    EXPECT_NE(platform::IdentityOf(path), first);

    // Rewritten in place at the same size.
    const platform::FileIdentity second = platform::IdentityOf(path);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("xyz");
        f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }
    EXPECT_NE(platform::IdentityOf(path), second);
}

} // namespace
