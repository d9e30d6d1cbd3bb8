// What the store reports, in the clerk's words: every kind of report reads
// whole, line breaks included, as the message box and the status bar show it.

#include "app/storeMessages.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using store::CloseFailure;
using store::FailureReason;
using store::StartNotice;
using store::StartupResult;

// Path shared by the expected texts; its Cyrillic part checks that paths pass through unchanged.
const QString kBase = u"/srv/Тарвик/BASE/"_s;
const QString kJournal = kBase + u"Tarvik.journal"_s;
// Ending added to each notice about a journal set aside or left in place, after the journal's
// path.
const QString kAsFound = u"\r\nФайлы данных открыты\r\nв том виде, в каком они есть."_s;

// Fills readError with a fixed text. Only the Unreadable case prints it, as "файл недоступен.";
// the other kinds are expected to leave it out.
StartNotice Notice(StartNotice::Kind kind, StartNotice::Problem problem, const QString &path,
    const FailureReason &reason = {}, qint64 lost = 0)
{
    StartNotice notice;
    notice.kind = kind;
    notice.problem = problem;
    notice.path = path;
    notice.reason = reason;
    notice.readError = u"файл недоступен"_s;
    notice.lost = lost;
    return notice;
}

// Every close case fails on the same file for the same reason. The cases differ only in what was
// kept, so they share the prefix notWritten.
CloseFailure FileNotWritten(CloseFailure::Kept kept, qint64 unprotected = 0)
{
    CloseFailure failure;
    failure.kind = CloseFailure::Kind::FileNotWritten;
    failure.path = kBase + u"Employees.xml"_s;
    failure.reason = { FailureReason::Kind::System, u"файл только для чтения"_s };
    failure.kept = kept;
    failure.unprotected = unprotected;
    return failure;
}

TEST(StoreMessages, EveryReportReadsAsTheClerkKnowsIt)
{
    using Kind = StartNotice::Kind;
    using Problem = StartNotice::Problem;
    using Kept = CloseFailure::Kept;
    // Reason reused by the two cases where a journal could neither be set aside nor copied.
    const FailureReason full { FailureReason::Kind::System, u"на диске нет свободного места"_s };
    // 22 unsaved changes. The JournalNotSetAside kind adds "журнал изменений не удалось убрать:"
    // before the reason text, in the message and in the state line alike.
    const store::JournalFailure notJournaled { kJournal,
        { FailureReason::Kind::JournalNotSetAside, u"папка только для чтения"_s }, 22 };
    CloseFailure tableNotClosed;
    tableNotClosed.kind = CloseFailure::Kind::TableNotClosed;
    // Only the reason text is set; the expected message is that text alone, with no prefix.
    tableNotClosed.reason.text = u"Cannot write file"_s;
    // Prefix of all four FileNotWritten messages: the file's full path on its own line, then the
    // reason with a closing full stop.
    const QString notWritten = u"Не удалось записать файл данных\r\n"_s + kBase
        + u"Employees.xml\r\nПричина: файл только для чтения."_s;
    // `shown` is computed when the array is built, so each call happens once, before the checks.
    struct Case {
        const char *name;
        QString shown;
        QString expected;
    };
    // Success results ("started", "closed" and the state line with nothing pending) expect an
    // empty text, meaning nothing is shown. The counts check Russian plural forms: 3 and 22 give
    // "изменения", 21 gives "изменение" and 5 gives "изменений". Start failures end with the
    // program-exit line. Lock failures name the lock file, and the LockDamaged outcome supplies
    // its own reason text. OpenFailed leaves out the reason it was given.
    const Case cases[] = {
        { "started", StoreMessage(StartupResult {}), {} },
        { "no folder", StoreMessage(StartupResult { StartupResult::Outcome::FolderNotCreated, kBase, {} }),
            u"Не могу создать директорию для БД - \r\n"_s + kBase
                + u"\r\nРабота программы, будет завершена!"_s },
        { "another copy", StoreMessage(StartupResult { StartupResult::Outcome::HeldByOther, kBase, {} }),
            u"База данных уже открыта другой копией программы - \r\n"_s + kBase
                + u"\r\nРабота программы, будет завершена!"_s },
        { "lock failed",
            StoreMessage(StartupResult {
                StartupResult::Outcome::LockFailed, kBase + u"Tarvik.lock"_s, u"это папка"_s }),
            u"Не удалось занять файл блокировки\r\nбазы данных: это папка - \r\n"_s + kBase
                + u"Tarvik.lock\r\nРабота программы, будет завершена!"_s },
        { "lock damaged",
            StoreMessage(StartupResult { StartupResult::Outcome::LockDamaged, kBase + u"Tarvik.lock"_s, {} }),
            u"Не удалось занять файл блокировки\r\nбазы данных: файл блокировки повреждён или недоступен - \r\n"_s
                + kBase + u"Tarvik.lock\r\nРабота программы, будет завершена!"_s },
        { "open failed",
            StoreMessage(StartupResult { StartupResult::Outcome::OpenFailed, kBase, u"File 'x': bad"_s }),
            u"Ошибка открытия БД - \r\n"_s + kBase + u"\r\nРабота программы, будет завершена!"_s },
        { "replayed, a copy of the damaged journal not kept",
            StoreMessage(Notice(Kind::ReplayedNotWritten, Problem::None, kJournal,
                { FailureReason::Kind::DamagedJournalNotCopied, u"диск полон"_s })),
            u"Изменения прошлого сеанса восстановлены\r\nиз журнала, но файл\r\n"_s + kJournal
                + u"\r\nзаписать не удалось: журнал изменений повреждён, а его копию\r\nсохранить не "
                  u"удалось: "
                  u"диск полон.\r\nИзменения сохранены в журнале\r\nи будут записаны при выходе из программы"
                  u"\r\nили при следующем запуске."_s },
        { "too large", StoreMessage(Notice(Kind::JournalSetAside, Problem::TooLarge, kJournal + u".u"_s)),
            u"Журнал изменений слишком велик\r\nи не может быть прочитан.\r\nОн сохранён под именем\r\n"_s
                + kJournal + u".u"_s + kAsFound },
        { "unreadable", StoreMessage(Notice(Kind::JournalSetAside, Problem::Unreadable, kJournal + u".u"_s)),
            u"Журнал изменений не удалось прочитать:\r\nфайл недоступен.\r\nОн сохранён под именем\r\n"_s
                + kJournal + u".u"_s + kAsFound },
        { "headless", StoreMessage(Notice(Kind::JournalSetAside, Problem::Headless, kJournal + u".u"_s)),
            u"Журнал изменений повреждён\r\nи не может быть прочитан.\r\nОн сохранён под именем\r\n"_s
                + kJournal + u".u"_s + kAsFound },
        { "inconsistent",
            StoreMessage(Notice(Kind::JournalSetAside, Problem::Inconsistent, kJournal + u".n"_s)),
            u"Журнал изменений не согласуется\r\nс файлами данных и не применён.\r\nОн сохранён под именем\r\n"_s
                + kJournal + u".n"_s + kAsFound },
        { "other files, not set aside",
            StoreMessage(Notice(Kind::JournalLeftInPlace, Problem::OtherFiles, kJournal, full)),
            u"Журнал изменений относится\r\nк другим файлам данных и не применён.\r\nУбрать его в сторону не "
            u"удалось: на диске нет свободного места.\r\nОн оставлен на месте:\r\n"_s
                + kJournal + kAsFound },
        { "damaged", StoreMessage(Notice(Kind::JournalDamaged, Problem::None, kJournal + u".d"_s, {}, 3)),
            u"Журнал изменений повреждён:\r\n3 изменения восстановить не удалось.\r\nОстальные изменения "
            u"восстановлены.\r\nЖурнал сохранён под именем\r\n"_s
                + kJournal + u".d"_s },
        { "damaged, no copy",
            StoreMessage(Notice(Kind::JournalDamagedLeftInPlace, Problem::None, kJournal, full, 21)),
            u"Журнал изменений повреждён:\r\n21 изменение восстановить не удалось.\r\nКопию журнала "
            u"сохранить "
            u"не удалось: на диске нет свободного места.\r\nЖурнал оставлен на месте:\r\n"_s
                + kJournal },
        { "change not journaled", StoreMessage(notJournaled),
            u"Изменение не удалось сохранить на диск в журнале\r\n"_s + kJournal
                + u"\r\nПричина: журнал изменений не удалось убрать: папка только для чтения.\r\nНе "
                  u"сохранено на "
                  u"диске: 22 изменения.\r\nОни хранятся только в памяти и пропадут\r\nпри сбое. Программа "
                  u"запишет их,\r\nкак только запись станет возможной."_s },
        { "state line", JournalStateLine(notJournaled),
            u"Не сохранено на диске: 22 изменения (журнал: журнал изменений не удалось убрать: папка только "
            u"для "
            u"чтения)"_s },
        { "state line, all on disk", JournalStateLine(std::nullopt), {} },
        { "closed", StoreMessage(CloseFailure {}), {} },
        { "table not closed", StoreMessage(tableNotClosed), u"Cannot write file"_s },
        { "close, no changes", StoreMessage(FileNotWritten(Kept::NoChanges)), notWritten },
        { "close, all in the journal", StoreMessage(FileNotWritten(Kept::Everything)),
            notWritten
                + u"\r\nВсе изменения сохранены в журнале\r\nи будут записаны в файлы\r\nпри следующем "
                  u"запуске "
                  u"программы."_s },
        { "close, the latest not in the journal", StoreMessage(FileNotWritten(Kept::AllButLatest, 5)),
            notWritten
                + u"\r\nИзменения, сохранённые в журнале,\r\nбудут записаны в файлы\r\nпри следующем запуске "
                  u"программы.\r\nНе удалось сохранить: 5 изменений (последние)."_s },
        { "close, nothing kept", StoreMessage(FileNotWritten(Kept::Nothing)),
            notWritten + u"\r\nИзменения этого сеанса сохранить не удалось."_s },
    };
    // The name tags each failure, since all cases run in one test.
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.name;
}

} // namespace
