/*
 * Checks the durable file writer's order of calls: open, write in pieces, complete, then replace.
 * Before replace() succeeds, the target keeps its old bytes however the writer ends: dropped,
 * completed only, discarded, or asked to replace too early. Once the writer is gone, the folder
 * holds only the target. A full run gives the target the new bytes and keeps the old file's
 * permissions.
 */
#include "platform/durableFile.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Until replace() the old file is what the folder holds, and however the
// writer ends before it, no temporary file stays; replace() gives the new
// bytes the old file's mode.
TEST(DurableFileWriter, OldFileStaysUntilReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Employees.xml"_s);
    WriteFile(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QFile::Permissions mode = QFile::permissions(path);

    struct Ending {
        const char *name;
        std::function<void(platform::DurableFileWriter &)> end;
    };
    // The four ways a writer can end short of a successful replace(). Each runs after the same two
    // writes, and replace() before complete() must fail.
    const Ending endings[] = {
        { "left after the pieces", [](platform::DurableFileWriter &) {} },
        { "left complete", [](platform::DurableFileWriter &f) { EXPECT_FALSE(f.complete().failed()); } },
        { "discarded", [](platform::DurableFileWriter &f) { f.discard(); } },
        { "replacing before complete",
            [](platform::DurableFileWriter &f) { EXPECT_TRUE(f.replace().failed()); } },
    };
    for (const Ending &e : endings) {
        SCOPED_TRACE(e.name);
        {
            platform::DurableFileWriter file;
            ASSERT_FALSE(file.open(path).failed());
            ASSERT_FALSE(file.write("new ").failed());
            ASSERT_FALSE(file.write("bytes").failed());
            e.end(file);
            EXPECT_EQ(ReadFile(path), "old");
        }
        // This runs after the writer's destructor, and QDir::Hidden is included so that a leftover
        // temporary file with a leading dot would also be counted.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"Employees.xml"_s });
    }

    platform::DurableFileWriter file;
    ASSERT_FALSE(file.open(path).failed());
    for (const char *piece : { "new ", "", "bytes" })
        ASSERT_FALSE(file.write(piece).failed());
    // The size counts all written bytes: 4 from "new ", 0 from the empty piece and 5 from "bytes",
    // giving 9.
    EXPECT_EQ(file.size(), 9);
    ASSERT_FALSE(file.complete().failed());
    ASSERT_FALSE(file.replace().failed());
    EXPECT_EQ(ReadFile(path), "new bytes");
    // The permissions were narrowed to owner read-write plus group read before any writing, so
    // this shows the replacement took the old file's mode rather than a default one.
    EXPECT_EQ(QFile::permissions(path), mode);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"Employees.xml"_s });
}

} // namespace
