#include "store/startup.h"

#include "platform/durableFile.h"
#include "platform/executableDir.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace store {

QString DataDirPath(const QString &executableDir)
{
    const QChar sep = platform::DirSeparator();
    QString dir = executableDir;
    // A drive or file-system root already ends with the separator.
    while (dir.endsWith(sep))
        dir.chop(1);
    return dir + sep + u"BASE"_s + sep;
}

StartupResult StartStore(
    Tdm &dm, const QString &executableDir, const std::optional<platform::LockHolder> &takeOver)
{
    const QString path = DataDirPath(executableDir);
    dm.setPath(path);

    using Outcome = StartupResult::Outcome;
    // isDir follows links, so a link to a directory will do.
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path))
        return { Outcome::FolderNotCreated, path, {} };

    switch (const Tdm::LockResult lock = dm.LockDB(takeOver); lock.outcome) {
    case Tdm::LockResult::Taken:
        break;
    case Tdm::LockResult::HeldByOther:
        return { Outcome::HeldByOther, path, {}, lock.holder };
    case Tdm::LockResult::HeldElsewhere:
        return { Outcome::HeldElsewhere, path, {}, lock.holder };
    case Tdm::LockResult::Failed:
        return { Outcome::LockFailed, path + u"Tarvik.lock"_s, lock.reason };
    case Tdm::LockResult::Damaged:
        return { Outcome::LockDamaged, path + u"Tarvik.lock"_s, {} };
    }

    // Only the holder of the lock may tell a temporary file of an
    // interrupted save from one that is being written right now.
    for (const QString &name : { u"Employees.xml"_s, u"Experience_v2.xml"_s, Tdm::JournalFileName() })
        platform::RemoveLeftoverTemporaries(path, name);

    if (!dm.OpenDB()) {
        dm.UnlockDB();
        return { Outcome::OpenFailed, path, dm.lastError() };
    }
    return {};
}

StartupResult StartReadOnly(Tdm &dm, const QString &executableDir)
{
    const QString path = DataDirPath(executableDir);
    dm.setPath(path);
    if (!dm.OpenReadOnly())
        return { StartupResult::Outcome::OpenFailed, path, dm.lastError() };
    return {};
}

} // namespace store
