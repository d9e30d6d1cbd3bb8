/*
 * Turns what the store reports into the Russian texts the clerk sees, with lines broken by "\r\n"
 * for the message box: start-up failures, lock questions, journal trouble, closing failures and
 * copies. Small helpers build the shared parts: file paths in native form, a count with its word
 * form, the reason behind a failure, and the frame of a fatal message. The public functions switch
 * on each report's kind and put those parts together. Most of them return an empty string when a
 * report has nothing to tell, so callers can test for that before showing anything.
 */
#include "app/storeMessages.h"

#include "core/serviceLength.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

using store::FailureReason;
using store::StartNotice;

// A file's name as the clerk sees it.
QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// "1 изменение", "2 изменения", "5 изменений".
QString ChangesCount(qint64 n)
{
    // The number printed is the whole n, but only n % 1000 goes to WordForm to choose the word, so
    // 5 and 1005 get the same word.
    return u"%1 %2"_s.arg(n).arg(
        QString::fromUtf8(core::WordForm(std::int32_t(n % 1000), "изменение", "изменения", "изменений")));
}

QString Reason(const FailureReason &reason)
{
    // A System reason is shown as its own text. Each other kind puts a Russian explanation of
    // which journal step failed before that text.
    switch (reason.kind) {
    case FailureReason::Kind::System:
        break;
    case FailureReason::Kind::JournalNotSetAside:
        return u"журнал изменений не удалось убрать: "_s + reason.text;
    case FailureReason::Kind::DamagedJournalNotCopied:
        return u"журнал изменений повреждён, а его копию\r\nсохранить не удалось: "_s + reason.text;
    case FailureReason::Kind::DamagedJournalNotReplaced:
        return u"повреждённый журнал изменений\r\nне удалось заменить: "_s + reason.text;
    }
    return reason.text;
}

QString Fatal(const QString &what, const QString &path)
{
    // Every fatal message has the same frame: what went wrong, then the path on its own line, then
    // a closing line saying the program will end.
    return what + u" - \r\n"_s + path + u"\r\n"_s + u"Работа программы, будет завершена!"_s;
}

// Why a journal was not used.
QString ProblemOf(const StartNotice &notice)
{
    // None yields an empty string. Each other problem gives a sentence on why the journal was not
    // used, and Unreadable also carries the read error.
    switch (notice.problem) {
    case StartNotice::Problem::None:
        break;
    case StartNotice::Problem::TooLarge:
        return u"Журнал изменений слишком велик\r\nи не может быть прочитан."_s;
    case StartNotice::Problem::Unreadable:
        return u"Журнал изменений не удалось прочитать:\r\n"_s + notice.readError + u"."_s;
    case StartNotice::Problem::Headless:
        return u"Журнал изменений повреждён\r\nи не может быть прочитан."_s;
    case StartNotice::Problem::OtherFiles:
        return u"Журнал изменений относится\r\nк другим файлам данных и не применён."_s;
    case StartNotice::Problem::Inconsistent:
        return u"Журнал изменений не согласуется\r\nс файлами данных и не применён."_s;
    }
    return {};
}

} // namespace

QString StoreMessage(const store::StartupResult &start)
{
    using Outcome = store::StartupResult::Outcome;
    // One template serves two lock outcomes: LockFailed fills in the reason the start reported,
    // and LockDamaged fills in a fixed phrase about a damaged or unreachable lock file.
    const QString lockFailed = u"Не удалось занять файл блокировки\r\nбазы данных: %1"_s;
    switch (start.outcome) {
    case Outcome::Started:
        break;
    case Outcome::FolderNotCreated:
        return Fatal(u"Не могу создать директорию для БД"_s, start.path);
    // Both holder outcomes get the same fatal text here; LockHeldQuestion is where they differ.
    case Outcome::HeldByOther:
    case Outcome::HeldElsewhere:
        return Fatal(u"База данных уже открыта другой копией программы"_s, start.path);
    case Outcome::LockFailed:
        return Fatal(lockFailed.arg(start.reason), start.path);
    case Outcome::LockDamaged:
        return Fatal(lockFailed.arg(u"файл блокировки повреждён или недоступен"_s), start.path);
    case Outcome::OpenFailed:
        return Fatal(u"Ошибка открытия БД"_s, start.path);
    }
    return {};
}

namespace {

QString HolderText(const std::optional<platform::LockHolder> &holder)
{
    // With no holder, or a holder with neither user nor host, the text only says the opener is
    // unknown. Otherwise a missing user or host shows as "?", and the start time is added in local
    // time as dd.MM.yyyy hh:mm only when it is valid.
    if (!holder || (holder->user.isEmpty() && holder->host.isEmpty()))
        return u"кто её открыл, неизвестно"_s;
    QString text = u"пользователь "_s + (holder->user.isEmpty() ? u"?"_s : holder->user) + u", компьютер "_s
        + (holder->host.isEmpty() ? u"?"_s : holder->host);
    if (holder->started.isValid())
        text += u",\r\nс "_s + holder->started.toLocalTime().toString(u"dd.MM.yyyy hh:mm"_s);
    return text;
}

} // namespace

QString LockHeldQuestion(const store::StartupResult &start)
{
    // For a holder on another computer, the question says that whether that copy still runs cannot
    // be told from here. For any other outcome it offers to open the data for viewing only.
    if (start.outcome == store::StartupResult::Outcome::HeldElsewhere)
        return u"База данных открыта копией программы\r\nна другом компьютере - \r\n"_s + start.path
            + u"\r\n"_s + HolderText(start.holder)
            + u".\r\nРаботает ли эта копия сейчас, отсюда узнать нельзя."_s;
    return u"База данных уже открыта другой копией программы - \r\n"_s + start.path + u"\r\n"_s
        + HolderText(start.holder) + u".\r\nБазу можно открыть только для просмотра."_s;
}

QString TakeOverQuestion(const std::optional<platform::LockHolder> &holder)
{
    // Names the holder's computer when its host is known, otherwise speaks of another computer in
    // general.
    const QString where
        = holder && !holder->host.isEmpty() ? u"на компьютере "_s + holder->host : u"на другом компьютере"_s;
    return u"Занимайте базу, только если "_s + where
        + u"\r\nпрограмма закрыта или компьютер выключен:\r\nиначе изменения одной из копий будут "
          u"потеряны.\r\nЗанять базу?"_s;
}

QString ReadOnlyHint(const std::optional<platform::LockHolder> &holder)
{
    // Falls back to a generic "another copy of the program" when the holder or its user name is
    // missing.
    const QString who = holder && !holder->user.isEmpty() ? holder->user : u"другая копия программы"_s;
    return u"только просмотр: базу изменяет "_s + who;
}

QString StoreMessage(const StartNotice &notice)
{
    const QString filesAsTheyAre = u"\r\nФайлы данных открыты\r\nв том виде, в каком они есть."_s;
    // The opening shared by the two damaged-journal kinds; notice.lost is the count of changes
    // that could not be recovered.
    const QString damaged
        = u"Журнал изменений повреждён:\r\n"_s + ChangesCount(notice.lost) + u" восстановить не удалось."_s;
    switch (notice.kind) {
    case StartNotice::Kind::ReplayedNotWritten:
        return u"Изменения прошлого сеанса восстановлены\r\nиз журнала, но файл\r\n"_s + Shown(notice.path)
            + u"\r\nзаписать не удалось: "_s + Reason(notice.reason)
            + u".\r\nИзменения сохранены в журнале\r\nи будут записаны при выходе из программы\r\nили при следующем запуске."_s;
    case StartNotice::Kind::JournalSetAside:
        // Here the notice's path is the name the journal was saved under, and the ProblemOf
        // sentence comes first.
        return ProblemOf(notice) + u"\r\nОн сохранён под именем\r\n"_s + Shown(notice.path) + filesAsTheyAre;
    case StartNotice::Kind::JournalLeftInPlace:
        return ProblemOf(notice) + u"\r\nУбрать его в сторону не удалось: "_s + Reason(notice.reason)
            + u".\r\nОн оставлен на месте:\r\n"_s + Shown(notice.path) + filesAsTheyAre;
    case StartNotice::Kind::JournalDamaged:
        return damaged + u"\r\nОстальные изменения восстановлены.\r\nЖурнал сохранён под именем\r\n"_s
            + Shown(notice.path);
    case StartNotice::Kind::JournalDamagedLeftInPlace:
        return damaged + u"\r\nКопию журнала сохранить не удалось: "_s + Reason(notice.reason)
            + u".\r\nЖурнал оставлен на месте:\r\n"_s + Shown(notice.path);
    }
    return {};
}

QString StoreMessage(const store::JournalFailure &failure)
{
    return u"Изменение не удалось сохранить на диск в журнале\r\n"_s + Shown(failure.journal)
        + u"\r\nПричина: "_s + Reason(failure.reason) + u".\r\nНе сохранено на диске: "_s
        + ChangesCount(failure.unprotected)
        + u".\r\nОни хранятся только в памяти и пропадут\r\nпри сбое. Программа запишет их,\r\nкак только запись станет возможной."_s;
}

QString StoreMessage(const store::CloseFailure &failure)
{
    using Kept = store::CloseFailure::Kept;
    // None gives nothing and TableNotClosed gives only the reason. FileNotWritten falls through to
    // the file message, which is then extended by what the journal kept.
    switch (failure.kind) {
    case store::CloseFailure::Kind::None:
        return {};
    case store::CloseFailure::Kind::TableNotClosed:
        return Reason(failure.reason);
    case store::CloseFailure::Kind::FileNotWritten:
        break;
    }
    const QString message = u"Не удалось записать файл данных\r\n"_s + Shown(failure.path)
        + u"\r\nПричина: "_s + Reason(failure.reason) + u"."_s;
    // NoChanges leaves the bare message. AllButLatest also states, through failure.unprotected,
    // how many of the latest changes could not be saved.
    switch (failure.kept) {
    case Kept::NoChanges:
        break;
    case Kept::Everything:
        return message
            + u"\r\nВсе изменения сохранены в журнале\r\nи будут записаны в файлы\r\nпри следующем запуске программы."_s;
    case Kept::AllButLatest:
        return message
            + u"\r\nИзменения, сохранённые в журнале,\r\nбудут записаны в файлы\r\nпри следующем запуске программы.\r\nНе удалось сохранить: "_s
            + ChangesCount(failure.unprotected) + u" (последние)."_s;
    case Kept::Nothing:
        return message + u"\r\nИзменения этого сеанса сохранить не удалось."_s;
    }
    return message;
}

QString StoreMessage(const store::CopyOutcome &copy)
{
    // Any kind other than Failed yields an empty string, so nothing is shown.
    if (copy.kind != store::CopyOutcome::Failed)
        return {};
    return u"Копия файлов данных при закрытии не сделана: "_s + Shown(copy.path) + u": "_s + copy.reason
        + u"."_s;
}

QString JournalStateLine(const std::optional<store::JournalFailure> &failure)
{
    // With no failure, every change is on the disk and the status line stays empty. Otherwise the
    // line counts the unprotected changes and gives the journal's reason.
    if (!failure)
        return {};
    return u"Не сохранено на диске: "_s + ChangesCount(failure->unprotected) + u" (журнал: "_s
        + Reason(failure->reason) + u")"_s;
}
