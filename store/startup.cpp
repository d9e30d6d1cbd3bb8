#include "store/startup.h"

#include "platform/durableFile.h"
#include "platform/executableDir.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace store {

namespace {

QString FatalMessage(const QString &what, const QString &path)
{
    return what + u" - \r\n"_s + path + u"\r\n"_s + u"Работа программы, будет завершена!"_s;
}

} // namespace

QString DataDirPath(const QString &executableDir)
{
    const QChar sep = platform::DirSeparator();
    QString dir = executableDir;
    // A drive or file-system root already ends with the separator.
    while (dir.endsWith(sep))
        dir.chop(1);
    return dir + sep + u"BASE"_s + sep;
}

StartupResult StartStore(Tdm &dm, const QString &executableDir)
{
    const QString path = DataDirPath(executableDir);
    dm.setPath(path);

    // isDir follows links, so a link to a directory will do.
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path))
        return { false, FatalMessage(u"Не могу создать директорию для БД"_s, path) };

    switch (const Tdm::LockResult lock = dm.LockDB(); lock.outcome) {
    case Tdm::LockResult::Taken:
        break;
    case Tdm::LockResult::HeldByOther:
        return { false, FatalMessage(u"База данных уже открыта другой копией программы"_s, path) };
    case Tdm::LockResult::Failed:
        return { false,
            FatalMessage(u"Не удалось занять файл блокировки\r\nбазы данных: %1"_s.arg(lock.reason),
                path + u"Tarvik.lock"_s) };
    }

    // Only the holder of the lock may tell a temporary file of an
    // interrupted save from one that is being written right now.
    for (const QString &name : { u"Employees.xml"_s, u"Experience_v2.xml"_s, Tdm::JournalFileName() })
        platform::RemoveLeftoverTemporaries(path, name);

    if (!dm.OpenDB()) {
        dm.UnlockDB();
        return { false, FatalMessage(u"Ошибка открытия БД"_s, path) };
    }
    return { true, QString() };
}

} // namespace store
