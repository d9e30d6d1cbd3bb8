// Opening and closing the store: the data files in the data directory,
// the one-time carry-over of the legacy period file, and the lock that
// keeps a second copy of the program off the same files.

#include "store/storeError.h"
#include "store/uDM.h"

#include "store/packetIo.h"

#include "core/serviceLength.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <future>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace Qt::StringLiterals;

namespace store {

namespace {

const QString kEmployeesFile = u"Employees.xml"_s;
const QString kPeriodsFile = u"Experience_v2.xml"_s;
const QString kLegacyPeriodsFile = u"Experience.xml"_s;
const QString kLockFile = u"Tarvik.lock"_s;
const QString kJournalFile = u"Tarvik.journal"_s;
// No run writes a journal near this size; reading a larger one would only
// exhaust the memory.
constexpr qint64 kMaxJournalBytes = qint64(256) << 20;

// The columns carried over from the legacy period file, in copy order.
const QStringView kLegacyColumns[] = { u"EMP_ID", u"PLACE", u"DATEBEG", u"DATEEND", u"TST", u"NST", u"STS" };

// The text of whatever an operation threw.
QString ReasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StoreError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

// Runs fn; on any exception returns its text instead of letting it out.
template <typename Fn> QString Guarded(Fn &&fn)
{
    try {
        fn();
        return {};
    } catch (...) {
        return ReasonOf(std::current_exception());
    }
}

// The data file's name as the clerk sees it.
QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString Timestamp()
{
    return QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
}

} // namespace

// A data file as the start found it.
struct Tdm::DataFile {
    QString path;
    std::optional<Packet> packet; // nothing: no file
    RowStore rows; // the packet's rows, packed
    FileStamp stamp;
};

// Each file read on a thread of its own, with what the file was before.
struct Tdm::Prefetch {
    QString dir;
    std::array<DataFile, kJournalTables> files;
    std::array<platform::FileIdentity, kJournalTables> identity;
    std::array<std::future<void>, kJournalTables> read; // holds a fault of the reading

    Prefetch() = default;
    Prefetch(const Prefetch &) = delete;
    Prefetch &operator=(const Prefetch &) = delete;
    // The readings write into `files` and `identity`: they are joined here,
    // before any member goes, whatever the order the members are declared in
    // and whether a future's own destructor would wait.
    ~Prefetch()
    {
        for (std::future<void> &reading : read) {
            if (reading.valid())
                reading.wait();
        }
    }
};

// Touches nothing but f, so that it can run on any thread.
void Tdm::ReadDataFile(DataFile &f)
{
    if (!QFileInfo::exists(f.path) && !QFileInfo(f.path).isSymLink())
        return;
    QByteArray bytes;
    if (const platform::FileError e = platform::ReadRegularFile(f.path, bytes); e.failed())
        throw StoreError(u"Cannot read file '%1': %2"_s.arg(Shown(f.path), e.reason));
    f.stamp = FileStamp::Of(bytes);
    try {
        f.packet = ReadPacket(bytes, &f.rows);
    } catch (const StoreError &e) {
        throw StoreError(u"File '%1': %2"_s.arg(Shown(f.path), e.message()));
    }
}

std::shared_ptr<Tdm::Prefetch> Tdm::StartPrefetch(const QString &dataDir)
{
    auto prefetch = std::make_shared<Prefetch>();
    prefetch->dir = dataDir;
    for (size_t t = 0; t < kJournalTables; ++t) {
        DataFile &f = prefetch->files[t];
        f.path = dataDir + (t == JournalEmp ? kEmployeesFile : kPeriodsFile);
        platform::FileIdentity &identity = prefetch->identity[t];
        // The identity is taken before the bytes: a file changed while it
        // is read then no longer matches it.
        prefetch->read[t] = std::async(std::launch::async | std::launch::deferred, [&f, &identity] {
            identity = platform::IdentityOf(f.path);
            ReadDataFile(f);
        });
    }
    return prefetch;
}

QString Tdm::JournalFileName()
{
    return kJournalFile;
}

Tdm::ChangeUnit::ChangeUnit(Tdm &dm)
    : m_dm(dm)
{
    ++m_dm.fUnitDepth;
}

Tdm::ChangeUnit::~ChangeUnit()
{
    if (--m_dm.fUnitDepth == 0)
        m_dm.TableChanged();
}

void Tdm::Fault(const char *point)
{
    if (fFaultHook)
        fFaultHook(point);
}

bool Tdm::OpenDB()
{
    fLastError.clear();
    fStartNotices.clear();
    fJournalKeep = -1;
    fJournalBlocked = false;
    fJournalFailure.clear();
    fUnprotectedCommands = 0;
    const QString reason = Guarded([this] { OpenTables(); });
    if (reason.isEmpty())
        return true;

    // A failed start must leave the disk as it was: a table created empty
    // would otherwise be written at the end of the program (an empty period
    // file would even stop the carry-over from being tried again), so the
    // tables forget their files before anything can close them.
    fLastError = reason;
    fJournalActive = false;
    fJournal.close();
    for (Table *table : { &Emp, &Exp, &Tmp }) {
        table->setFileName(QString());
        Guarded([table] {
            if (table->active())
                table->close();
        });
    }
    return false;
}

void Tdm::OpenTables()
{
    std::array<DataFile, kJournalTables> files;
    files[JournalEmp].path = fPath + kEmployeesFile;
    files[JournalExp].path = fPath + kPeriodsFile;
    // A reading begun early stands for a file that is still what was read;
    // the lock is held now, so no copy of the program can change it any more.
    std::shared_ptr<Prefetch> prefetch = std::move(fPrefetch);
    if (prefetch && prefetch->dir != fPath)
        prefetch.reset(); // begun for another folder: waited for, not taken
    const auto read = [&prefetch](DataFile &f, size_t t) {
        if (prefetch) {
            prefetch->read[t].wait();
            if (platform::IdentityOf(f.path) == prefetch->identity[t]) {
                DataFile &early = prefetch->files[t];
                f.packet = std::move(early.packet);
                f.rows = std::move(early.rows);
                f.stamp = early.stamp;
                prefetch->read[t].get(); // its fault, if any, is this file's
                return;
            }
        }
        ReadDataFile(f);
    };
    // The period file, by far the larger, is read on a second thread while
    // this one reads the employees. When both are faulty the employee
    // file's fault is the one told, as it always was: leaving by it waits
    // for the other reading to end first.
    auto periods = std::async(
        std::launch::async | std::launch::deferred, read, std::ref(files[JournalExp]), JournalExp);
    read(files[JournalEmp], JournalEmp);

    const auto open = [&](Table &table) {
        DataFile &f = files[&table == &Emp ? JournalEmp : JournalExp];
        table.setFileName(f.path);
        if (f.packet)
            table.loadPacked(std::move(*f.packet), std::move(f.rows));
        else
            table.createDataSet();
    };
    // With no journal to replay, the employees open while the periods are
    // still being read; a fault of the period file is still told before
    // one of opening the employees, as when they opened after it.
    const QString journalPath = fPath + kJournalFile;
    const bool journalFound = QFileInfo::exists(journalPath) || QFileInfo(journalPath).isSymLink();
    std::exception_ptr employeesFault;
    if (!journalFound) {
        try {
            OpenEmployees(open);
        } catch (...) {
            employeesFault = std::current_exception();
        }
    }
    periods.get();
    if (employeesFault)
        std::rethrow_exception(employeesFault);
    const bool periodFileMissing = !files[JournalExp].packet;

    // Changes of earlier runs that their files do not have yet.
    const std::array<bool, kJournalTables> replayed = ReplayJournal(files);

    if (journalFound)
        OpenEmployees(open);
    OpenPeriods(open);

    // A damaged or hand-edited pair of files must not let a new employee
    // inherit periods that point at an identifier never given out.
    Emp.raiseCounter(Exp.largestInteger(u"Emp_ID") + 1);

    for (size_t t = 0; t < kJournalTables; ++t)
        fOnDisk[t] = files[t].stamp;
    for (Table *table : { &Emp, &Exp })
        table->setAfterChange([this](Table &) { TableChanged(); });
    fJournalActive = true;

    if (replayed[JournalEmp] || replayed[JournalExp])
        WriteReplayed(replayed);

    // A journal that brought the period table holds the carry-over made by
    // the run it comes from.
    if (periodFileMissing && !replayed[JournalExp]) {
        ChangeUnit unit(*this);
        MigrateLegacyPeriods(fPath + kLegacyPeriodsFile);
    }
    Emp.raiseCounter(Exp.largestInteger(u"Emp_ID") + 1);
}

void Tdm::OpenLinked(const std::function<void(Table &)> &open)
{
    OpenEmployees(open);
    OpenPeriods(open);
}

// Index and link are set before the rows come in, so that each table is
// ordered once, as it opens.
void Tdm::OpenEmployees(const std::function<void(Table &)> &open)
{
    Emp.setIndexName(u"FIO"_s);
    open(Emp);
}

void Tdm::OpenPeriods(const std::function<void(Table &)> &open)
{
    Exp.setMasterSource(&DS_EMP, u"ID"_s);
    Exp.setIndexName(u"EMP_ID"_s);
    open(Exp);
}

namespace {

// "1 изменение", "2 изменения", "5 изменений".
QString ChangesCount(qint64 n)
{
    return u"%1 %2"_s.arg(n).arg(
        QString::fromUtf8(core::WordForm(std::int32_t(n % 1000), "изменение", "изменения", "изменений")));
}

} // namespace

std::array<bool, kJournalTables> Tdm::ReplayJournal(std::array<DataFile, kJournalTables> &files)
{
    std::array<bool, kJournalTables> replayed {};
    const QString path = fPath + kJournalFile;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return replayed;
    // No run writes a journal this large: reading it would only exhaust the memory.
    if (platform::IdentityOf(path).size > kMaxJournalBytes) {
        SetJournalAside(u"Журнал изменений слишком велик\r\nи не может быть прочитан."_s, u"unreadable"_s);
        return replayed;
    }
    QByteArray bytes;
    if (const platform::FileError e = platform::ReadRegularFile(path, bytes); e.failed()) {
        SetJournalAside(u"Журнал изменений не удалось прочитать:\r\n"_s + e.reason + u"."_s, u"unreadable"_s);
        return replayed;
    }
    JournalContents journal = ReadJournal(bytes);
    if (journal.tooLarge) {
        SetJournalAside(u"Журнал изменений слишком велик\r\nи не может быть прочитан."_s, u"unreadable"_s);
        return replayed;
    }
    if (journal.holdsNothing) {
        // Cut short as it was being created: it cannot hold a change.
        platform::RemoveDurably(path);
        return replayed;
    }
    if (!journal.readable) {
        SetJournalAside(u"Журнал изменений повреждён\r\nи не может быть прочитан."_s, u"unreadable"_s);
        return replayed;
    }

    // For each file, the last point of the journal at which it had exactly
    // its present content; the changes after that point are what it lacks.
    std::array<std::optional<size_t>, kJournalTables> from;
    for (size_t t = 0; t < kJournalTables; ++t) {
        for (size_t i = 0; i < journal.records.size(); ++i) {
            if (journal.records[i].kind == JournalRecord::Checkpoint
                && journal.records[i].stamps[t] == files[t].stamp)
                from[t] = i;
        }
    }
    if (!from[JournalEmp] || !from[JournalExp]) {
        SetJournalAside(
            u"Журнал изменений относится\r\nк другим файлам данных и не применён."_s, u"not-applied"_s);
        return replayed;
    }

    // A file takes the records after its point up to the first damage: the
    // ones beyond continue a record that is lost. Counted once per command.
    qint64 lost = 0;
    const size_t firstFrom = std::min(*from[JournalEmp], *from[JournalExp]);
    lost += qint64(journal.damageBetween(firstFrom, journal.records.size()));
    for (size_t i = firstFrom + 1; i < journal.records.size(); ++i) {
        const JournalRecord &record = journal.records[i];
        const bool unreachable
            = std::any_of(record.changes.begin(), record.changes.end(), [&](const auto &change) {
                  const size_t t = change.first;
                  return i > *from[t] && journal.damageBetween(*from[t], i) > 0;
              });
        if (unreachable)
            ++lost;
    }

    // Copies, so that a journal found not to fit leaves the files' data alone.
    std::array<std::optional<Packet>, kJournalTables> packets;
    std::array<RowStore, kJournalTables> rows;
    std::array<std::optional<TableDelta>, kJournalTables> merged;
    bool applied = false;
    try {
        for (size_t t = 0; t < kJournalTables; ++t) {
            for (size_t i = *from[t] + 1; i < journal.records.size(); ++i) {
                if (journal.damageBetween(*from[t], i) > 0)
                    break;
                for (const auto &[table, delta] : journal.records[i].changes) {
                    if (table != t)
                        continue;
                    if (!packets[t]) {
                        if (files[t].packet) {
                            packets[t] = *files[t].packet;
                            rows[t] = files[t].rows;
                        } else {
                            // A file that did not exist yet starts from the empty table.
                            Table &tbl = JournalTableOf(t);
                            tbl.createDataSet();
                            packets[t] = tbl.toPacket();
                            tbl.close();
                            rows[t].reset(packets[t]->columns.size());
                        }
                    }
                    ApplyDelta(*packets[t], rows[t], delta);
                    if (journal.damaged()) {
                        if (merged[t])
                            MergeDelta(*merged[t], delta);
                        else
                            merged[t] = delta;
                    }
                    applied = true;
                    replayed[t] = true;
                }
            }
        }
    } catch (const StoreError &) {
        SetJournalAside(
            u"Журнал изменений не согласуется\r\nс файлами данных и не применён."_s, u"not-applied"_s);
        return {};
    }

    if (lost > 0) {
        // The whole journal, damage included, is kept for whoever can read
        // more of it; what could be restored is used.
        const QString aside = path + u".damaged-"_s + Timestamp();
        if (const platform::FileError e = platform::WriteFileDurably(aside, bytes); e.failed()) {
            BlockJournal(u"журнал изменений повреждён, а его копию\r\nсохранить не удалось: "_s + e.reason);
            fStartNotices.append(u"Журнал изменений повреждён:\r\n"_s + ChangesCount(lost)
                + u" восстановить не удалось.\r\nКопию журнала сохранить не удалось: "_s + e.reason
                + u".\r\nЖурнал оставлен на месте:\r\n"_s + Shown(path));
        } else {
            fStartNotices.append(u"Журнал изменений повреждён:\r\n"_s + ChangesCount(lost)
                + u" восстановить не удалось.\r\nОстальные изменения восстановлены.\r\nЖурнал сохранён под именем\r\n"_s
                + Shown(aside));
        }
    }
    if (!applied) {
        // The files already hold everything the journal has.
        if (!fJournalBlocked) {
            platform::RemoveDurably(path);
        }
        return replayed;
    }
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (packets[t]) {
            files[t].packet = std::move(packets[t]);
            files[t].rows = std::move(rows[t]);
        }
    }
    if (fJournalBlocked)
        return replayed;
    if (!journal.damaged()) {
        // Appends go on after the last whole record; a torn tail is cut away
        // then. A journal that cannot be opened is left as it is.
        fJournalKeep = journal.validSize;
        if (platform::FileError e = fJournal.open(path, journal.validSize); e.failed())
            fJournal.close();
        return replayed;
    }
    // Around the damage the journal cannot be appended to: it is replaced by
    // one that takes the files from where they are to what was restored.
    JournalRecord start;
    start.kind = JournalRecord::Checkpoint;
    for (size_t t = 0; t < kJournalTables; ++t)
        start.stamps[t] = files[t].stamp;
    JournalRecord change;
    change.kind = JournalRecord::Change;
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (merged[t])
            change.changes.emplace_back(JournalTable(t), std::move(*merged[t]));
    }
    const QByteArray fresh = JournalHeader() + EncodeJournalRecord(start) + EncodeJournalRecord(change);
    if (const platform::FileError e = platform::WriteFileDurably(path, fresh); e.failed()) {
        BlockJournal(u"повреждённый журнал изменений\r\nне удалось заменить: "_s + e.reason);
        return replayed;
    }
    fJournalKeep = fresh.size();
    return replayed;
}

void Tdm::BlockJournal(const QString &reason)
{
    fJournalBlocked = true;
    fJournalBlockedReason = reason;
}

void Tdm::SetJournalAside(const QString &why, const QString &suffix)
{
    const QString path = fPath + kJournalFile;
    const QString aside = path + u"."_s + suffix + u"-"_s + Timestamp();
    const platform::FileError e = platform::RenameDurably(path, aside);
    if (e.failed() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
        // A read-only folder, say: the data open as they are, and the
        // journal is left alone by everything this run does.
        const QString reason = e.reason;
        BlockJournal(u"журнал изменений не удалось убрать: "_s + reason);
        fStartNotices.append(why + u"\r\nУбрать его в сторону не удалось: "_s + reason
            + u".\r\nОн оставлен на месте:\r\n"_s + Shown(path)
            + u"\r\nФайлы данных открыты\r\nв том виде, в каком они есть."_s);
        return;
    }
    fStartNotices.append(why + u"\r\nОн сохранён под именем\r\n"_s + Shown(aside)
        + u"\r\nФайлы данных открыты\r\nв том виде, в каком они есть."_s);
}

void Tdm::WriteReplayed(const std::array<bool, kJournalTables> &replayed)
{
    std::array<QByteArray, kJournalTables> bytes;
    JournalRecord checkpoint;
    checkpoint.kind = JournalRecord::Checkpoint;
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (replayed[t])
            bytes[t] = JournalTableOf(t).toBytes();
        checkpoint.stamps[t] = replayed[t] ? FileStamp::Of(bytes[t]) : fOnDisk[t];
    }
    // Without the checkpoint a file written now would match no point of the
    // journal; the files are then left for the close to try again.
    platform::FileError error = AppendToJournal(checkpoint);
    QString failedPath = fPath + kJournalFile;
    Fault("replay-checkpoint");
    for (size_t t = 0; t < kJournalTables && !error.failed(); ++t) {
        if (!replayed[t])
            continue;
        Table &table = JournalTableOf(t);
        error = platform::WriteFileDurably(table.fileName(), bytes[t]);
        if (error.failed()) {
            failedPath = table.fileName();
            break;
        }
        fOnDisk[t] = checkpoint.stamps[t];
        Fault("between-writes");
    }
    if (!error.failed()) {
        Fault("before-journal-removed");
        RemoveJournal();
        return;
    }
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (replayed[t] && !(fOnDisk[t] == checkpoint.stamps[t]))
            JournalTableOf(t).markChanged();
    }
    fStartNotices.append(u"Изменения прошлого сеанса восстановлены\r\nиз журнала, но файл\r\n"_s
        + Shown(failedPath) + u"\r\nзаписать не удалось: "_s + error.reason
        + u".\r\nИзменения сохранены в журнале\r\nи будут записаны при выходе из программы\r\nили при следующем запуске."_s);
}

platform::FileError Tdm::AppendToJournal(const JournalRecord &record)
{
    if (fJournalBlocked)
        return { 0, fJournalBlockedReason };
    const QString path = fPath + kJournalFile;
    if (!fJournal.isOpen() && fJournalKeep >= 0) {
        // Open again after a failure; whatever a failed append left beyond
        // the last whole record is cut away.
        if (platform::FileError e = fJournal.open(path, fJournalKeep); e.failed())
            return e;
    }
    if (!fJournal.isOpen()) {
        // A new journal appears under its name only when whole, with the
        // files' stamps and its first record: a crash while it is made
        // leaves no journal, or a temporary file the next start removes.
        JournalRecord start;
        start.kind = JournalRecord::Checkpoint;
        start.stamps = fOnDisk;
        const QByteArray bytes = JournalHeader() + EncodeJournalRecord(start) + EncodeJournalRecord(record);
        if (platform::FileError e = platform::WriteFileDurably(path, bytes); e.failed())
            return e;
        fJournalKeep = bytes.size();
        // The record is on the disk; a failed open is tried again with the next one.
        if (fJournal.open(path, fJournalKeep).failed())
            fJournal.close();
        return {};
    }
    const platform::FileError e = fJournal.append(EncodeJournalRecord(record));
    if (!e.failed())
        fJournalKeep = fJournal.size();
    return e;
}

platform::FileError Tdm::RemoveJournal()
{
    if (fJournalBlocked)
        return {};
    fJournal.close();
    fJournalKeep = -1;
    return platform::RemoveDurably(fPath + kJournalFile);
}

void Tdm::TableChanged()
{
    if (fJournalActive && fUnitDepth == 0)
        CommitJournal(true);
}

bool Tdm::RetryJournal()
{
    if (!fJournalActive || fUnitDepth != 0)
        return fJournalFailure.isEmpty();
    return CommitJournal(false);
}

bool Tdm::CommitJournal(bool newChange)
{
    JournalRecord record;
    record.kind = JournalRecord::Change;
    for (size_t t = 0; t < kJournalTables; ++t) {
        TableDelta delta = JournalTableOf(t).pendingDelta();
        if (!delta.empty())
            record.changes.emplace_back(JournalTable(t), std::move(delta));
    }
    if (record.changes.empty())
        return true;
    const platform::FileError error = AppendToJournal(record);
    if (!error.failed()) {
        Emp.markJournaled();
        Exp.markJournaled();
        fUnprotectedCommands = 0;
        if (!fJournalFailure.isEmpty()) {
            fJournalFailure.clear();
            if (fOnJournalState)
                fOnJournalState();
        }
        return true;
    }
    // What was not written stays pending and goes with the next attempt.
    // Every change made meanwhile is told: it lives in memory only.
    if (newChange)
        ++fUnprotectedCommands;
    // The state line changes with the count or the reason.
    const bool stateChanged = newChange || fJournalFailure != error.reason;
    fJournalFailure = error.reason;
    if (stateChanged) {
        if (fOnJournalState)
            fOnJournalState();
    }
    if (newChange && fOnJournalFailure) {
        fOnJournalFailure(u"Изменение не удалось сохранить на диск в журнале\r\n"_s
            + Shown(fPath + kJournalFile) + u"\r\nПричина: "_s + error.reason
            + u".\r\nНе сохранено на диске: "_s + ChangesCount(fUnprotectedCommands)
            + u".\r\nОни хранятся только в памяти и пропадут\r\nпри сбое. Программа запишет их,\r\nкак только запись станет возможной."_s);
    }
    return false;
}

QString Tdm::JournalState() const
{
    if (fJournalFailure.isEmpty())
        return {};
    return u"Не сохранено на диске: "_s + ChangesCount(fUnprotectedCommands) + u" (журнал: "_s
        + fJournalFailure + u")"_s;
}

void Tdm::MigrateLegacyPeriods(const QString &legacyPath)
{
    if (!QFileInfo::exists(legacyPath))
        return;
    Tmp.loadFromFile(legacyPath);
    // Without a file name neither the close below nor the end of the
    // program can ever write the legacy file.
    Tmp.setFileName(QString());

    for (Tmp.first(); !Tmp.eof(); Tmp.next()) {
        Exp.insert();
        // EMP_ID first, so the legacy owner replaces the one the link filled in.
        for (QStringView column : kLegacyColumns)
            Exp.fieldByName(column).setValue(Tmp.fieldByName(column).value());
        Exp.post();
    }
    Tmp.close();
}

bool Tdm::CloseDB()
{
    fLastError.clear();
    if (!fJournalActive) {
        for (Table *table : { &Emp, &Exp }) {
            const QString reason = Guarded([table] {
                if (table->active())
                    table->close();
            });
            if (!reason.isEmpty())
                fLastError = reason;
        }
        UnlockDB();
        return fLastError.isEmpty();
    }
    fJournalActive = false;

    // A pending insert or edit is dropped, never saved.
    for (Table *table : { &Emp, &Exp }) {
        if (table->state() == Table::State::Insert || table->state() == Table::State::Edit)
            Guarded([table] { table->cancel(); });
    }
    const bool journalComplete = CommitJournal(false);
    const bool hadChanges = Emp.changed() || Exp.changed() || JournalOnDisk();

    std::array<QByteArray, kJournalTables> bytes;
    std::array<bool, kJournalTables> write {};
    JournalRecord checkpoint;
    checkpoint.kind = JournalRecord::Checkpoint;
    QString failedPath;
    platform::FileError error;
    for (size_t t = 0; t < kJournalTables; ++t) {
        Table &table = JournalTableOf(t);
        write[t] = table.active() && (table.changed() || !QFileInfo::exists(table.fileName()));
        if (write[t]) {
            const QString reason = Guarded([&] { bytes[t] = table.toBytes(); });
            if (!reason.isEmpty()) {
                error = { 0, reason };
                failedPath = table.fileName();
            }
        }
        checkpoint.stamps[t] = write[t] ? FileStamp::Of(bytes[t]) : fOnDisk[t];
    }

    // The journal learns what the files are about to hold before either is
    // replaced, so that a crash between the two writes is mended at the
    // next start. Without it, a complete journal is safer than new files.
    if (!error.failed() && JournalOnDisk()) {
        error = AppendToJournal(checkpoint);
        if (error.failed())
            failedPath = fPath + kJournalFile;
        if (error.failed() && !journalComplete)
            error = {};
    }
    Fault("close-checkpoint");
    // Employees first: periods written without their employees would point
    // at identifiers the next start hands out again.
    for (size_t t = 0; t < kJournalTables && !error.failed(); ++t) {
        if (!write[t])
            continue;
        error = platform::WriteFileDurably(JournalTableOf(t).fileName(), bytes[t]);
        if (error.failed()) {
            failedPath = JournalTableOf(t).fileName();
            break;
        }
        fOnDisk[t] = checkpoint.stamps[t];
        Fault("between-writes");
    }
    // Both files hold everything now, whatever the journal holds.
    if (!error.failed() && JournalOnDisk()) {
        Fault("before-journal-removed");
        RemoveJournal();
    }
    fJournal.close();

    // The tables are closed without a second attempt to write: what could
    // not be written is in the journal, and a later attempt must not tell
    // the clerk anything else than the message below.
    for (Table *table : { &Emp, &Exp }) {
        table->setFileName(QString());
        Guarded([table] {
            if (table->active())
                table->close();
        });
    }
    UnlockDB();
    if (!error.failed())
        return true;

    const bool kept = JournalOnDisk() && QFileInfo::exists(fPath + kJournalFile);
    fLastError = u"Не удалось записать файл данных\r\n"_s + Shown(failedPath) + u"\r\nПричина: "_s
        + error.reason + u"."_s;
    if (kept && journalComplete)
        fLastError
            += u"\r\nВсе изменения сохранены в журнале\r\nи будут записаны в файлы\r\nпри следующем запуске программы."_s;
    else if (kept)
        fLastError
            += u"\r\nИзменения, сохранённые в журнале,\r\nбудут записаны в файлы\r\nпри следующем запуске программы.\r\nНе удалось сохранить: "_s
            + ChangesCount(fUnprotectedCommands) + u" (последние)."_s;
    else if (hadChanges)
        fLastError += u"\r\nИзменения этого сеанса сохранить не удалось."_s;
    return false;
}

Tdm::LockResult Tdm::LockDB()
{
    const QString path = fPath + kLockFile;
    auto lock = std::make_unique<QLockFile>(path);
    // No age limit: a copy that has been running for hours still holds the
    // lock. A lock left by a copy that no longer runs is still taken over,
    // because its owner's process is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        fLock = std::move(lock);
        return {};
    }
    // When the lock file cannot be made at all (a read-only folder), no
    // copy can write there either, so nothing can be lost by going on
    // without it.
    if (lock->error() != QLockFile::LockFailedError)
        return {};
    // Refused: by a copy that runs, or by a lock that could not be taken
    // over from a copy that is gone (a full disk, a folder in its place).
    if (QFileInfo(path).isDir())
        return { LockResult::Failed, platform::SystemReason(EISDIR) };
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock->getLockInfo(&pid, &host, &application)) {
#ifdef Q_OS_UNIX
        const bool here = host == QSysInfo::machineHostName();
        if (!here || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            return { LockResult::HeldByOther, {} };
#else
        return { LockResult::HeldByOther, {} };
#endif
    }
    // What stops the lock from being written, told by writing beside it.
    const platform::FileError probe = platform::WriteFileDurably(path + u".probe"_s, QByteArrayView("0"));
    QFile::remove(path + u".probe"_s);
    return { LockResult::Failed,
        probe.failed() ? probe.reason : u"файл блокировки повреждён или недоступен"_s };
}

void Tdm::UnlockDB()
{
    fLock.reset();
}

} // namespace store
