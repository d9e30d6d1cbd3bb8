/*
 * Finds the folder of the running executable, preferring one the program can write to. If the
 * folder Qt reports is not writable, the folder of the path the program was started by is used,
 * provided that path names the same file as the running executable. ExecutableDirFor and
 * StartedByDir take all their inputs as arguments; the two ExecutableDir overloads fill them from
 * Qt or from argv0 and return native separators.
 */
#include "platform/executableDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// On Linux, this link names the running executable.
const char kRunningExe[] = "/proc/self/exe";

// The same file by device and inode: a link, or the same path written another
// way, is the executable; a copy of it elsewhere is not.
bool SameFile(const QString &a, const QString &b)
{
    struct stat sa { };
    struct stat sb { };
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

} // namespace

QString StartedByDir(const QString &startedBy, const QString &currentDir, const QString &runningExe)
{
    // A name without a slash was found through PATH and says nothing about a folder.
    if (!startedBy.contains(QLatin1Char('/')))
        return {};
    // From "/home/u/work", a start path of "../bin/prog" becomes "/home/u/bin/prog"; if that is
    // the running file, the result is "/home/u/bin".
    const QString path = QDir(currentDir).absoluteFilePath(startedBy);
    if (!SameFile(path, runningExe))
        return {};
    return QDir(QFileInfo(path).absolutePath()).canonicalPath();
}

QString ExecutableDirFor(
    const QString &startedBy, const QString &currentDir, const QString &runningExe, const QString &exeDir)
{
    // access() checks write permission with the real user and group IDs.
    if (::access(QFile::encodeName(exeDir).constData(), W_OK) == 0)
        return exeDir;
    const QString dir = StartedByDir(startedBy, currentDir, runningExe);
    return dir.isEmpty() ? exeDir : dir;
}

QString ExecutableDir()
{
    const QString runningExe = QString::fromLatin1(kRunningExe);
    QString dir;
    if (QCoreApplication::instance()) {
        dir = ExecutableDirFor(QCoreApplication::arguments().value(0), QDir::currentPath(), runningExe,
            QCoreApplication::applicationDirPath());
    } else {
        // Without a QCoreApplication there are no arguments, so the folder of the link's canonical
        // target is used.
        dir = QFileInfo(runningExe).canonicalPath();
    }
    return QDir::toNativeSeparators(dir);
}

QString ExecutableDir(const char *argv0)
{
    const QString runningExe = QString::fromLatin1(kRunningExe);
    const QString dir = ExecutableDirFor(
        QFile::decodeName(argv0), QDir::currentPath(), runningExe, QFileInfo(runningExe).canonicalPath());
    return QDir::toNativeSeparators(dir);
}

QChar DirSeparator()
{
    return QDir::separator();
}

} // namespace platform
