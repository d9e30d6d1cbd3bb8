#include "platform/executableDir.h"
#include "support/testSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A temporary tree in which an empty file at lib/tarvik stands in for the
// running executable; paths below are relative to its root.
class ExecutableDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = QDir(tmp.path()).canonicalPath();
        exe = root + u"/lib/tarvik"_s;
        ASSERT_TRUE(QDir(root).mkpath(u"lib"_s));
        QFile file(exe);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // A link at `at` to `target`, with the folders on its way.
    bool link(const QString &target, const QString &at)
    {
        return QDir().mkpath(QFileInfo(root + at).path()) && QFile::link(root + target, root + at);
    }

    QString dirFor(const QString &startedBy, const QString &currentDir)
    {
        return platform::ExecutableDirFor(startedBy, root + currentDir, exe, root + u"/lib"_s);
    }

    QTemporaryDir tmp;
    QString root;
    QString exe;
};

// A user's folder holding a link to the executable, a link to that link, a
// linked folder and a copy: the folder each way of starting names.
TEST_F(ExecutableDir, FolderOfThePathTheProgramWasStartedBy)
{
    ASSERT_TRUE(link(u"/lib/tarvik"_s, u"/user/data/tarvik"_s));
    ASSERT_TRUE(link(u"/user/data/tarvik"_s, u"/user/again"_s));
    ASSERT_TRUE(link(u"/user/data"_s, u"/data-link"_s));
    ASSERT_TRUE(link(u"/lib/missing"_s, u"/user/dangling"_s));
    ASSERT_TRUE(QDir(root).mkpath(u"stick"_s) && QFile::copy(exe, root + u"/stick/tarvik"_s));

    const struct {
        const char *startedBy;
        const char *currentDir;
        const char *expected; // below root; "-" for none
    } cases[] = {
        { "/lib/tarvik", "/", "/lib" },
        { "/user/data/tarvik", "/", "/user/data" },
        { "./tarvik", "/user/data", "/user/data" },
        { "data/tarvik", "/user", "/user/data" },
        { "../user/data/tarvik", "/lib", "/user/data" },
        { "/user/again", "/", "/user" },
        // The folder's own links are resolved: it is the same folder.
        { "/data-link/tarvik", "/", "/user/data" },
        // A bare name was found on the search path, which we cannot retrace.
        { "tarvik", "/user/data", "-" },
        // Another file of the same name is not the running program.
        { "/stick/tarvik", "/", "-" },
        { "/user/dangling", "/", "-" },
        { "/user/none", "/", "-" },
        { "", "/", "-" },
    };
    for (const auto &c : cases) {
        const QString startedBy = QString::fromUtf8(c.startedBy);
        const QString expected
            = qstrcmp(c.expected, "-") == 0 ? QString() : root + QString::fromUtf8(c.expected);
        EXPECT_EQ(platform::StartedByDir(startedBy.startsWith(u'/') ? root + startedBy : startedBy,
                      root + QString::fromUtf8(c.currentDir), exe),
            expected)
            << c.startedBy << " from " << c.currentDir;
    }
}

// A copy the user may write beside keeps its data there, as it always did,
// also when started through a link (from the desktop, say); the test's
// folders are writable, so only the path rules above see the link.
TEST_F(ExecutableDir, WritableFolderKeepsItsDataHoweverStarted)
{
    ASSERT_TRUE(link(u"/lib/tarvik"_s, u"/desktop/tarvik"_s));
    for (const QString &startedBy : { exe, root + u"/desktop/tarvik"_s, u"tarvik"_s })
        EXPECT_EQ(dirFor(startedBy, u"/desktop"_s), root + u"/lib"_s) << startedBy.toStdString();
}

// An executable the user may not write beside takes the folder of the link
// it was started through, and its own folder when started directly.
TEST_F(ExecutableDir, UnwritableFolderTakesTheLinksFolder)
{
    ASSERT_TRUE(link(u"/lib/tarvik"_s, u"/user/tarvik"_s));
    const QString lib = root + u"/lib"_s;
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(lib, QFile::ReadOwner | QFile::ExeOwner));
    if (QFileInfo(lib).isWritable()) {
        QFile::setPermissions(lib, writable);
        GTEST_SKIP() << "permissions do not bind this user; the package test covers it";
    }
    EXPECT_EQ(dirFor(root + u"/user/tarvik"_s, u"/"_s), root + u"/user"_s);
    EXPECT_EQ(dirFor(exe, u"/"_s), lib);
    QFile::setPermissions(lib, writable);
}

// A program started by its own path, as make run and the tests start it,
// keeps the folder it always had.
TEST_F(ExecutableDir, PlainStartIsTheExecutablesFolder)
{
    EXPECT_EQ(platform::ExecutableDir(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(platform::StartedByDir(QCoreApplication::applicationFilePath(), QDir::currentPath(),
                  QStringLiteral("/proc/self/exe")),
        QCoreApplication::applicationDirPath());
}

// The folder found before the application object exists, from the first
// argument, is the one found after it: the data read early are then taken.
TEST_F(ExecutableDir, FolderFoundBeforeTheApplicationIsTheSameAsAfter)
{
    for (const QString &startedBy :
        { QCoreApplication::arguments().value(0), QCoreApplication::applicationFilePath(),
            QFileInfo(QCoreApplication::applicationFilePath()).fileName() }) {
        SCOPED_TRACE(startedBy.toStdString());
        EXPECT_EQ(
            platform::ExecutableDir(QFile::encodeName(startedBy).constData()), platform::ExecutableDir());
    }
}

} // namespace
