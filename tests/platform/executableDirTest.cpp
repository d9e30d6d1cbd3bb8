#include "platform/executableDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An executable in lib/, a user's folder holding a link to it, a link to that
// link, a linked folder, a copy and a hard link: the folder the program keeps
// its data beside for each way of starting it.
TEST(ExecutableDir, FolderOfThePathTheProgramWasStartedBy)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = QDir(tmp.path()).canonicalPath();
    const QString exe = root + u"/lib/tarvik"_s;
    ASSERT_TRUE(
        QDir(root).mkpath(u"lib"_s) && QDir(root).mkpath(u"user/data"_s) && QDir(root).mkpath(u"stick"_s));
    QFile file(exe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(exe, root + u"/user/data/tarvik"_s));
    ASSERT_TRUE(QFile::link(root + u"/user/data/tarvik"_s, root + u"/user/again"_s));
    ASSERT_TRUE(QFile::link(root + u"/user/data"_s, root + u"/data-link"_s));
    ASSERT_TRUE(QFile::copy(exe, root + u"/stick/tarvik"_s));
    ASSERT_TRUE(QFile::link(root + u"/lib/missing"_s, root + u"/user/dangling"_s));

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
TEST(ExecutableDir, WritableFolderKeepsItsDataHoweverStarted)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = QDir(tmp.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(u"stick"_s) && QDir(root).mkpath(u"desktop"_s));
    const QString exe = root + u"/stick/tarvik"_s;
    QFile file(exe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(exe, root + u"/desktop/tarvik"_s));

    for (const QString &startedBy : { exe, root + u"/desktop/tarvik"_s, u"tarvik"_s })
        EXPECT_EQ(platform::ExecutableDirFor(startedBy, root + u"/desktop"_s, exe, root + u"/stick"_s),
            root + u"/stick"_s)
            << startedBy.toStdString();
}

// A program started by its own path, as make run and the tests start it,
// keeps the folder it always had.
TEST(ExecutableDir, PlainStartIsTheExecutablesFolder)
{
    EXPECT_EQ(platform::ExecutableDir(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(platform::StartedByDir(QCoreApplication::applicationFilePath(), QDir::currentPath(),
                  QStringLiteral("/proc/self/exe")),
        QCoreApplication::applicationDirPath());
}

} // namespace
