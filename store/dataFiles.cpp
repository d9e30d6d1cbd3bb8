// The data files and the journal: the lock, the reading of the files (begun
// early when the entry asks), the replay of the journal at the start, one
// journal record per command while the program runs, and the writing of
// the files at the close.

#include "store/dataFiles.h"

#include "store/packetReader.h"
#include "store/storeError.h"
#include "store/table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <future>

using namespace Qt::StringLiterals;

namespace store {

namespace {

const QString kEmployeesFile = u"Employees.xml"_s;
const QString kPeriodsFile = u"Experience_v2.xml"_s;
const QString kLockFile = u"Tarvik.lock"_s;
const QString kJournalFile = u"Tarvik.journal"_s;
// No run writes a journal near this size; reading a larger one would only
// exhaust the memory.
constexpr qint64 kMaxJournalBytes = qint64(256) << 20;
// A journal the runs since the last close have grown past this is written
// into the files by the start, so that runs that never close (killed each
// time) cannot bring it near the size a start refuses.
constexpr qint64 kKeepJournalBytes = qint64(32) << 20;

QString Timestamp()
{
    return QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
}

// A dangling link counts: it is in the way of a file of that name.
bool Exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

FailureReason SystemReason(const QString &text)
{
    return { FailureReason::Kind::System, text };
}

StartNotice Notice(StartNotice::Kind kind, const QString &path)
{
    StartNotice notice;
    notice.kind = kind;
    notice.path = path;
    return notice;
}

JournalRecord CheckpointOf(const std::array<FileStamp, kJournalTables> &stamps)
{
    JournalRecord checkpoint;
    checkpoint.kind = JournalRecord::Checkpoint;
    checkpoint.stamps = stamps;
    return checkpoint;
}

} // namespace

// A data file as the start found it.
struct DataFiles::DataFile {
    QString path;
    std::optional<Packet> packet; // nothing: no file
    RowStore rows; // the packet's rows, packed
    FileStamp stamp;
};

// Each file read on a thread of its own, with what the file was before.
struct DataFiles::Prefetch {
    QString dir;
    Files files;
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

// A journal as read at the start.
struct DataFiles::LoadedJournal {
    QByteArray bytes;
    JournalContents contents;
};

// What the journal brings each file.
struct DataFiles::Restored {
    std::array<std::optional<Packet>, kJournalTables> packets; // nothing: the file takes no change
    std::array<RowStore, kJournalTables> rows;
    // Every change a file takes, as one: only for a damaged journal, which
    // is replaced by one that holds them.
    std::array<std::optional<TableDelta>, kJournalTables> merged;
    PerTable replayed {};
    qint64 lost = 0; // commands behind damage
};

// What a start or a close is about to write.
struct DataFiles::Write {
    PerTable tables {};
    std::array<QByteArray, kJournalTables> bytes;
};

// A file that could not be written, and why.
struct DataFiles::Failed {
    QString path;
    FailureReason reason;
};

DataFiles::DataFiles(Table &employees, Table &periods)
    : fTables { &employees, &periods }
{
}

DataFiles::~DataFiles() = default;

QString DataFiles::JournalFileName()
{
    return kJournalFile;
}

void DataFiles::Fault(const char *point)
{
    if (fFaultHook)
        fFaultHook(point);
}

// --- The lock ---

DataFiles::LockResult DataFiles::Lock(const std::optional<platform::LockHolder> &takeOver)
{
    auto lock = std::make_unique<platform::FolderLock>(fDir + kLockFile);
    using Outcome = platform::FolderLock::Outcome;
    const platform::FolderLock::Result result = lock->tryLock(takeOver);
    switch (result.outcome) {
    case Outcome::Taken:
        fLock = std::move(lock);
        return {};
    case Outcome::NoLockHere:
        // No copy can write in a folder where not even the lock file can
        // be made, so nothing can be lost by going on without it.
        return {};
    case Outcome::Running:
        return { LockResult::HeldByOther, {}, result.holder };
    case Outcome::Unknown:
        return { LockResult::HeldElsewhere, {}, result.holder };
    case Outcome::Failed:
        return { LockResult::Failed, result.error.reason, {} };
    case Outcome::Damaged:
        break;
    }
    return { LockResult::Damaged, {}, {} };
}

void DataFiles::Unlock()
{
    fLock.reset();
}

// --- The start ---

// Touches nothing but f, so that it can run on any thread.
void DataFiles::ReadDataFile(DataFile &f)
{
    if (!Exists(f.path))
        return;
    QByteArray bytes;
    if (const platform::FileError e = platform::ReadRegularFile(f.path, bytes); e.failed())
        throw StoreError(u"Cannot read file '%1': %2"_s.arg(QDir::toNativeSeparators(f.path), e.reason));
    f.stamp = FileStamp::Of(bytes);
    try {
        f.packet = ReadPacket(bytes, &f.rows);
    } catch (const StoreError &e) {
        throw StoreError(u"File '%1': %2"_s.arg(QDir::toNativeSeparators(f.path), e.message()));
    }
}

std::shared_ptr<DataFiles::Prefetch> DataFiles::StartPrefetch(const QString &dataDir)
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

void DataFiles::TakeOrRead(DataFile &f, Prefetch *prefetch, size_t t)
{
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
}

void DataFiles::ReadFiles(Files &files, const std::function<void()> &meanwhile)
{
    // A reading begun early stands for a file that is still what was read;
    // the lock is held now, so no copy of the program can change it any more.
    std::shared_ptr<Prefetch> prefetch = std::move(fPrefetch);
    if (prefetch && prefetch->dir != fDir)
        prefetch.reset(); // begun for another folder: waited for, not taken
    // The period file, by far the larger, is read on a second thread while
    // this one reads the employees. When both are faulty the employee
    // file's fault is the one told, as it always was: leaving by it waits
    // for the other reading to end first.
    auto periods = std::async(std::launch::async | std::launch::deferred, TakeOrRead,
        std::ref(files[JournalExp]), prefetch.get(), size_t(JournalExp));
    TakeOrRead(files[JournalEmp], prefetch.get(), JournalEmp);
    // A fault of `meanwhile` is told after one of the period file, as when
    // it ran after the reading.
    std::exception_ptr fault;
    try {
        meanwhile();
    } catch (...) {
        fault = std::current_exception();
    }
    periods.get();
    if (fault)
        std::rethrow_exception(fault);
}

DataFiles::Opened DataFiles::Open(const Opener &open)
{
    fState = State::Opening;
    fLookOnly = false;
    fStartNotices.clear();
    fJournalFile = JournalFile::None;
    fFailure.reset();

    Files files;
    files[JournalEmp].path = fDir + kEmployeesFile;
    files[JournalExp].path = fDir + kPeriodsFile;
    const Load load = [this, &files](Table &table) {
        DataFile &f = files[&table == fTables[JournalEmp] ? JournalEmp : JournalExp];
        table.setFileName(f.path);
        if (f.packet)
            table.loadPacked(std::move(*f.packet), std::move(f.rows));
        else
            table.createDataSet();
    };
    // With no journal to replay, the employees open while the periods are
    // still being read.
    const bool journalFound = Exists(JournalPath());
    ReadFiles(files, [&] {
        if (!journalFound)
            open.employees(load);
    });
    const bool periodFileMissing = !files[JournalExp].packet;

    // Changes of earlier runs that their files do not have yet.
    const PerTable replayed = ReplayJournal(files);
    fPairOfOneMoment = !replayed[JournalEmp] && !replayed[JournalExp];
    if (journalFound)
        open.employees(load);
    open.periods(load);

    StartJournaling(files);
    if (replayed[JournalEmp] || replayed[JournalExp])
        KeepReplayed(replayed);
    // A journal that brought the period table holds the carry-over made by
    // the run it comes from.
    return { periodFileMissing && !replayed[JournalExp] };
}

DataFiles::PerTable DataFiles::ReplayJournal(Files &files)
{
    if (!Exists(JournalPath()))
        return {};
    const std::optional<LoadedJournal> loaded = LoadJournal();
    if (!loaded)
        return {};
    const JournalContents &journal = loaded->contents;
    std::optional<Restored> restored = Restore(journal, files);
    if (!restored)
        return {};
    if (restored->lost > 0)
        KeepDamagedCopy(loaded->bytes, restored->lost);
    if (!restored->replayed[JournalEmp] && !restored->replayed[JournalExp]) {
        // The files already hold everything the journal has.
        if (fJournalFile != JournalFile::LeftAlone)
            platform::RemoveDurably(JournalPath());
        return {};
    }
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (restored->packets[t]) {
            files[t].packet = std::move(restored->packets[t]);
            files[t].rows = std::move(restored->rows[t]);
        }
    }
    if (fJournalFile != JournalFile::LeftAlone)
        ContinueJournal(journal, files, restored->merged);
    return restored->replayed;
}

// Nothing when there is nothing to replay: the journal was set aside or,
// cut short as it was being created, removed.
std::optional<DataFiles::LoadedJournal> DataFiles::LoadJournal()
{
    const QString path = JournalPath();
    // No run writes a journal this large: reading it would only exhaust the memory.
    if (platform::IdentityOf(path).size > kMaxJournalBytes) {
        SetJournalAside(StartNotice::Problem::TooLarge);
        return {};
    }
    LoadedJournal loaded;
    if (const platform::FileError e = platform::ReadRegularFile(path, loaded.bytes); e.failed()) {
        SetJournalAside(StartNotice::Problem::Unreadable, e.reason);
        return {};
    }
    loaded.contents = ReadJournal(loaded.bytes);
    if (loaded.contents.tooLarge) {
        SetJournalAside(StartNotice::Problem::TooLarge);
        return {};
    }
    if (loaded.contents.holdsNothing) {
        // Cut short as it was being created: it cannot hold a change.
        platform::RemoveDurably(path);
        return {};
    }
    if (!loaded.contents.readable) {
        SetJournalAside(StartNotice::Problem::Headless);
        return {};
    }
    return loaded;
}

// Nothing when the journal does not fit the files: it is then set aside.
std::optional<DataFiles::Restored> DataFiles::Restore(const JournalContents &journal, const Files &files)
{
    // For each file, the last point of the journal at which it had exactly
    // its present content; the changes after that point are what it lacks.
    std::array<size_t, kJournalTables> from {};
    for (size_t t = 0; t < kJournalTables; ++t) {
        std::optional<size_t> point;
        for (size_t i = 0; i < journal.records.size(); ++i) {
            if (journal.records[i].kind == JournalRecord::Checkpoint
                && journal.records[i].stamps[t] == files[t].stamp)
                point = i;
        }
        if (!point) {
            SetJournalAside(StartNotice::Problem::OtherFiles);
            return {};
        }
        from[t] = *point;
    }

    Restored restored;
    restored.lost = LostChanges(journal, from);
    // Copies, so that a journal found not to fit leaves the files' data alone.
    try {
        for (size_t t = 0; t < kJournalTables; ++t) {
            for (size_t i = from[t] + 1; i < journal.records.size(); ++i) {
                if (journal.damageBetween(from[t], i) > 0)
                    break;
                for (const auto &[table, delta] : journal.records[i].changes) {
                    if (table == t)
                        Replay(restored, t, files[t], delta, journal.damaged());
                }
            }
        }
    } catch (const StoreError &) {
        SetJournalAside(StartNotice::Problem::Inconsistent);
        return {};
    }
    return restored;
}

// A file takes the records after its point up to the first damage: the
// ones beyond continue a record that is lost. Counted once per command.
qint64 DataFiles::LostChanges(const JournalContents &journal, const std::array<size_t, kJournalTables> &from)
{
    const size_t firstFrom = std::min(from[JournalEmp], from[JournalExp]);
    auto lost = qint64(journal.damageBetween(firstFrom, journal.records.size()));
    for (size_t i = firstFrom + 1; i < journal.records.size(); ++i) {
        const JournalRecord &record = journal.records[i];
        const bool unreachable
            = std::any_of(record.changes.begin(), record.changes.end(), [&](const auto &change) {
                  const size_t t = change.first;
                  return i > from[t] && journal.damageBetween(from[t], i) > 0;
              });
        if (unreachable)
            ++lost;
    }
    return lost;
}

void DataFiles::Replay(
    Restored &restored, size_t t, const DataFile &file, const TableDelta &delta, bool merge)
{
    std::optional<Packet> &packet = restored.packets[t];
    if (!packet) {
        if (file.packet) {
            packet = *file.packet;
            restored.rows[t] = file.rows;
        } else {
            // A file that did not exist yet starts from the empty table.
            Table &table = TableOf(t);
            table.createDataSet();
            packet = table.toPacket();
            table.close();
            restored.rows[t].reset(packet->columns.size());
        }
    }
    ApplyDelta(*packet, restored.rows[t], delta);
    if (merge) {
        if (restored.merged[t])
            MergeDelta(*restored.merged[t], delta);
        else
            restored.merged[t] = delta;
    }
    restored.replayed[t] = true;
}

void DataFiles::KeepDamagedCopy(const QByteArray &bytes, qint64 lost)
{
    // The whole journal, damage included, is kept for whoever can read
    // more of it; what could be restored is used.
    const QString path = JournalPath();
    const QString aside = path + u".damaged-"_s + Timestamp();
    if (const platform::FileError e = platform::WriteFileDurably(aside, bytes); e.failed()) {
        LeaveJournalAlone(FailureReason::Kind::DamagedJournalNotCopied, e.reason);
        StartNotice notice = Notice(StartNotice::Kind::JournalDamagedLeftInPlace, path);
        notice.reason = SystemReason(e.reason);
        notice.lost = lost;
        fStartNotices.push_back(notice);
        return;
    }
    StartNotice notice = Notice(StartNotice::Kind::JournalDamaged, aside);
    notice.lost = lost;
    fStartNotices.push_back(notice);
}

void DataFiles::ContinueJournal(const JournalContents &journal, const Files &files,
    std::array<std::optional<TableDelta>, kJournalTables> &merged)
{
    const QString path = JournalPath();
    if (!journal.damaged()) {
        // Appends go on after the last whole record; a torn tail is cut away
        // then. A journal that cannot be opened is left as it is.
        fJournalFile = JournalFile::Ours;
        fJournalBytes = journal.validSize;
        if (platform::FileError e = fJournal.open(path, journal.validSize); e.failed())
            fJournal.close();
        return;
    }
    // Around the damage the journal cannot be appended to: it is replaced by
    // one that takes the files from where they are to what was restored.
    std::array<FileStamp, kJournalTables> stamps;
    for (size_t t = 0; t < kJournalTables; ++t)
        stamps[t] = files[t].stamp;
    JournalRecord change;
    change.kind = JournalRecord::Change;
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (merged[t])
            change.changes.emplace_back(JournalTable(t), std::move(*merged[t]));
    }
    const QByteArray fresh
        = JournalHeader() + EncodeJournalRecord(CheckpointOf(stamps)) + EncodeJournalRecord(change);
    if (const platform::FileError e = platform::WriteFileDurably(path, fresh); e.failed()) {
        LeaveJournalAlone(FailureReason::Kind::DamagedJournalNotReplaced, e.reason);
        return;
    }
    fJournalFile = JournalFile::Ours;
    fJournalBytes = fresh.size();
}

void DataFiles::SetJournalAside(StartNotice::Problem problem, const QString &readError)
{
    // Another copy's journal: what does not fit is only not shown.
    if (fLookOnly)
        return;
    const bool notApplied
        = problem == StartNotice::Problem::OtherFiles || problem == StartNotice::Problem::Inconsistent;
    const QString path = JournalPath();
    const QString aside
        = path + u"."_s + (notApplied ? u"not-applied"_s : u"unreadable"_s) + u"-"_s + Timestamp();
    StartNotice notice;
    notice.problem = problem;
    notice.readError = readError;
    const platform::FileError e = platform::RenameDurably(path, aside);
    if (e.failed() && Exists(path)) {
        // A read-only folder, say: the data open as they are, and the
        // journal is left alone by everything this run does.
        LeaveJournalAlone(FailureReason::Kind::JournalNotSetAside, e.reason);
        notice.kind = StartNotice::Kind::JournalLeftInPlace;
        notice.path = path;
        notice.reason = SystemReason(e.reason);
    } else {
        notice.kind = StartNotice::Kind::JournalSetAside;
        notice.path = aside;
    }
    fStartNotices.push_back(notice);
}

void DataFiles::LeaveJournalAlone(FailureReason::Kind why, const QString &systemReason)
{
    fJournalFile = JournalFile::LeftAlone;
    fLeftAlone = { why, systemReason };
}

void DataFiles::StartJournaling(const Files &files)
{
    for (size_t t = 0; t < kJournalTables; ++t) {
        fOnDisk[t] = files[t].stamp;
        TableOf(t).setAfterChange([this](Table &) { TableChanged(); });
    }
    fState = State::Open;
}

void DataFiles::KeepReplayed(const PerTable &replayed)
{
    // The journal already holds what the files lack, and it stays valid as
    // it goes on taking this run's changes: the close writes the files, so
    // that a start after a crash shows its window without rewriting them.
    if (JournalOnDisk() && fJournalBytes < kKeepJournalBytes) {
        for (size_t t = 0; t < kJournalTables; ++t) {
            if (replayed[t])
                TableOf(t).markChanged();
        }
        return;
    }
    // A journal this run may not append to cannot keep them, nor one grown
    // large: the files are written now, as far as that journal allows.
    WriteReplayed(replayed);
}

void DataFiles::WriteReplayed(const PerTable &replayed)
{
    Write write;
    write.tables = replayed;
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (replayed[t])
            write.bytes[t] = TableOf(t).toBytes();
    }
    const JournalRecord checkpoint = CheckpointAfter(write);
    // Without the checkpoint a file written now would match no point of the
    // journal; the files are then left for the close to try again.
    std::optional<Failed> failed;
    if (std::optional<FailureReason> reason = AppendToJournal(checkpoint))
        failed = Failed { JournalPath(), *reason };
    Fault("replay-checkpoint");
    if (!failed)
        failed = WriteTables(write, checkpoint);
    if (!failed) {
        Fault("before-journal-removed");
        RemoveJournal();
        return;
    }
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (replayed[t] && !(fOnDisk[t] == checkpoint.stamps[t]))
            TableOf(t).markChanged();
    }
    StartNotice notice = Notice(StartNotice::Kind::ReplayedNotWritten, failed->path);
    notice.reason = failed->reason;
    fStartNotices.push_back(notice);
}

// --- The read-only start ---

void DataFiles::OpenReadOnly(const Opener &open)
{
    fState = State::Opening;
    fStartNotices.clear();
    fFailure.reset();
    fLookOnly = true;
    Files files;
    // The holder replaces a file, or removes its journal, between our
    // readings only at its close: then the pair is read again.
    for (int attempt = 0;; ++attempt) {
        files = {};
        files[JournalEmp].path = fDir + kEmployeesFile;
        files[JournalExp].path = fDir + kPeriodsFile;
        fSeen = SeenNow();
        ReadFiles(files, [] {});
        LookAtJournal(files);
        if (SeenNow() == fSeen || attempt == 4)
            break;
    }
    const Load load = [this, &files](Table &table) {
        DataFile &f = files[&table == fTables[JournalEmp] ? JournalEmp : JournalExp];
        table.setFileName(QString());
        if (f.packet)
            table.loadPacked(std::move(*f.packet), std::move(f.rows));
        else
            table.createDataSet();
    };
    open.employees(load);
    open.periods(load);
    fState = State::ReadOnly;
}

DataFiles::Seen DataFiles::SeenNow() const
{
    return { platform::IdentityOf(fDir + kEmployeesFile), platform::IdentityOf(fDir + kPeriodsFile),
        platform::IdentityOf(JournalPath()) };
}

bool DataFiles::ChangedSinceRead() const
{
    return fState == State::ReadOnly && SeenNow() != fSeen;
}

std::optional<platform::LockHolder> DataFiles::LockHolder() const
{
    return platform::FolderLock::HolderOf(fDir + kLockFile);
}

void DataFiles::LookAtJournal(Files &files)
{
    const QString path = JournalPath();
    if (!Exists(path) || platform::IdentityOf(path).size > kMaxJournalBytes)
        return;
    QByteArray bytes;
    if (platform::ReadRegularFile(path, bytes).failed())
        return;
    // A record being appended right now is a torn tail: left out.
    const JournalContents journal = ReadJournal(bytes);
    if (journal.tooLarge || journal.holdsNothing || !journal.readable)
        return;
    std::optional<Restored> restored = Restore(journal, files);
    if (!restored)
        return;
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (restored->packets[t]) {
            files[t].packet = std::move(restored->packets[t]);
            files[t].rows = std::move(restored->rows[t]);
        }
    }
}

void DataFiles::Abandon()
{
    // A failed start must leave the disk as it was: a table created empty
    // would otherwise be written at the end of the program (an empty period
    // file would even stop the carry-over from being tried again), so the
    // tables forget their files before anything can close them.
    fState = State::Closed;
    fLookOnly = false;
    fJournal.close();
    ReleaseTables();
}

// --- Running ---

DataFiles::ChangeUnit::ChangeUnit(DataFiles &files)
    : m_files(files)
{
    ++m_files.fUnitDepth;
}

DataFiles::ChangeUnit::~ChangeUnit()
{
    if (--m_files.fUnitDepth == 0)
        m_files.TableChanged();
}

void DataFiles::TableChanged()
{
    if (fState == State::Open && fUnitDepth == 0)
        Commit(true);
}

bool DataFiles::RetryJournal()
{
    if (fState != State::Open || fUnitDepth != 0)
        return !fFailure;
    return Commit(false);
}

bool DataFiles::Commit(bool newChange)
{
    JournalRecord record;
    record.kind = JournalRecord::Change;
    for (size_t t = 0; t < kJournalTables; ++t) {
        TableDelta delta = TableOf(t).pendingDelta();
        if (!delta.empty())
            record.changes.emplace_back(JournalTable(t), std::move(delta));
    }
    if (record.changes.empty())
        return true;
    if (const std::optional<FailureReason> reason = AppendToJournal(record)) {
        NotJournaled(*reason, newChange);
        return false;
    }
    for (Table *table : fTables)
        table->markJournaled();
    if (fFailure) {
        fFailure.reset();
        if (fOnJournalState)
            fOnJournalState();
    }
    return true;
}

void DataFiles::NotJournaled(const FailureReason &reason, bool newChange)
{
    // What was not written stays pending and goes with the next attempt.
    // Every change made meanwhile is told: it lives in memory only.
    // The state line changes with the count or the reason.
    const bool stateChanged = newChange || !fFailure || !(fFailure->reason == reason);
    if (!fFailure)
        fFailure = JournalFailure { JournalPath(), reason, 0 };
    fFailure->reason = reason;
    if (newChange)
        ++fFailure->unprotected;
    if (stateChanged && fOnJournalState)
        fOnJournalState();
    if (newChange && fOnJournalFailure)
        fOnJournalFailure(*fFailure);
}

std::optional<FailureReason> DataFiles::AppendToJournal(const JournalRecord &record)
{
    switch (fJournalFile) {
    case JournalFile::LeftAlone:
        return fLeftAlone;
    case JournalFile::None:
        return CreateJournal(record);
    case JournalFile::Ours:
        break;
    }
    if (!fJournal.isOpen()) {
        // Open again after a failure; whatever a failed append left beyond
        // the last whole record is cut away.
        if (const platform::FileError e = fJournal.open(JournalPath(), fJournalBytes); e.failed())
            return SystemReason(e.reason);
    }
    if (const platform::FileError e = fJournal.append(EncodeJournalRecord(record)); e.failed())
        return SystemReason(e.reason);
    fJournalBytes = fJournal.size();
    return {};
}

std::optional<FailureReason> DataFiles::CreateJournal(const JournalRecord &record)
{
    // A new journal appears under its name only when whole, with the
    // files' stamps and its first record: a crash while it is made
    // leaves no journal, or a temporary file the next start removes.
    const QString path = JournalPath();
    const QByteArray bytes
        = JournalHeader() + EncodeJournalRecord(CheckpointOf(fOnDisk)) + EncodeJournalRecord(record);
    if (const platform::FileError e = platform::WriteFileDurably(path, bytes); e.failed())
        return SystemReason(e.reason);
    fJournalFile = JournalFile::Ours;
    fJournalBytes = bytes.size();
    // The record is on the disk; a failed open is tried again with the next one.
    if (fJournal.open(path, fJournalBytes).failed())
        fJournal.close();
    return {};
}

void DataFiles::RemoveJournal()
{
    if (fJournalFile == JournalFile::LeftAlone)
        return;
    fJournal.close();
    fJournalFile = JournalFile::None;
    platform::RemoveDurably(JournalPath());
}

// --- Writing the files, at the start and at the close ---

JournalRecord DataFiles::CheckpointAfter(const Write &write) const
{
    std::array<FileStamp, kJournalTables> stamps;
    for (size_t t = 0; t < kJournalTables; ++t)
        stamps[t] = write.tables[t] ? FileStamp::Of(write.bytes[t]) : fOnDisk[t];
    return CheckpointOf(stamps);
}

std::optional<DataFiles::Failed> DataFiles::WriteTables(const Write &write, const JournalRecord &checkpoint)
{
    // Employees first: periods written without their employees would point
    // at identifiers the next start hands out again.
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (!write.tables[t])
            continue;
        const QString &path = TableOf(t).fileName();
        if (const platform::FileError e = platform::WriteFileDurably(path, write.bytes[t]); e.failed())
            return Failed { path, SystemReason(e.reason) };
        fOnDisk[t] = checkpoint.stamps[t];
        Fault("between-writes");
    }
    return {};
}

// --- The close ---

CloseFailure DataFiles::Close()
{
    if (fState == State::ReadOnly) {
        ReleaseTables();
        fState = State::Closed;
        fLookOnly = false;
        return {};
    }
    if (fState != State::Open)
        return CloseTablesOnly();
    fState = State::Closing;

    // A pending insert or edit is dropped, never saved.
    for (Table *table : fTables) {
        if (table->state() == Table::State::Insert || table->state() == Table::State::Edit)
            Guarded([table] { table->cancel(); });
    }
    const bool journalComplete = Commit(false);
    const bool hadChanges = TableOf(JournalEmp).changed() || TableOf(JournalExp).changed() || JournalOnDisk();

    // Each file to write is made in full beside the old one first, its
    // stamp taken on the way to the disk.
    std::optional<Failed> failed;
    const PerTable writes = TablesToWrite();
    std::array<std::unique_ptr<platform::DurableFileWriter>, kJournalTables> made;
    std::array<FileStamp, kJournalTables> stamps = fOnDisk;
    for (size_t t = 0; t < kJournalTables && !failed; ++t) {
        if (writes[t])
            failed = MakeFile(t, made[t], stamps[t]);
    }
    const JournalRecord checkpoint = CheckpointOf(stamps);
    // The journal learns what the files are about to hold before either is
    // replaced, so that a crash between the two writes is mended at the
    // next start. Without it, a complete journal is safer than new files.
    if (!failed && JournalOnDisk()) {
        if (std::optional<FailureReason> reason = AppendToJournal(checkpoint); reason && journalComplete)
            failed = Failed { JournalPath(), *reason };
    }
    Fault("close-checkpoint");
    // The pair about to be replaced goes into a copy first (invariant 9).
    fLastCopy = {};
    if (!failed && (writes[JournalEmp] || writes[JournalExp]))
        fLastCopy = fPairOfOneMoment ? MakeCopy(fDir, QDateTime::currentDateTime(), writes)
                                     : CopyOutcome { CopyOutcome::Skipped, {}, {} };
    if (!failed)
        failed = ReplaceFiles(made, stamps);
    if (fLastCopy.kind == CopyOutcome::Made)
        ThinCopies(fDir, QDate::currentDate());
    // Both files hold everything now, whatever the journal holds.
    if (!failed && JournalOnDisk()) {
        Fault("before-journal-removed");
        RemoveJournal();
    }
    fJournal.close();

    // The tables are closed without a second attempt to write: what could
    // not be written is in the journal, and a later attempt must not tell
    // the clerk anything else than the failure below.
    ReleaseTables();
    Unlock();
    fState = State::Closed;
    return failed ? FileNotWritten(*failed, journalComplete, hadChanges) : CloseFailure {};
}

// Tables the files did not open (a failed start, a test's own tables)
// close by their own rule.
CloseFailure DataFiles::CloseTablesOnly()
{
    CloseFailure failure;
    for (Table *table : fTables) {
        const QString reason = Guarded([table] {
            if (table->active())
                table->close();
        });
        if (!reason.isEmpty()) {
            failure.kind = CloseFailure::Kind::TableNotClosed;
            failure.reason = SystemReason(reason);
        }
    }
    Unlock();
    return failure;
}

// Each changed table, and each whose file is missing.
DataFiles::PerTable DataFiles::TablesToWrite() const
{
    PerTable writes {};
    for (size_t t = 0; t < kJournalTables; ++t) {
        const Table &table = TableOf(t);
        writes[t] = table.active() && (table.changed() || !QFileInfo::exists(table.fileName()));
    }
    return writes;
}

// The table's new file, complete on the disk beside the old one, and its
// stamp; a table whose bytes cannot be made fails the close as one that
// cannot be written.
std::optional<DataFiles::Failed> DataFiles::MakeFile(
    size_t t, std::unique_ptr<platform::DurableFileWriter> &made, FileStamp &stamp)
{
    const Table &table = TableOf(t);
    const QString &path = table.fileName();
    auto file = std::make_unique<platform::DurableFileWriter>();
    if (const platform::FileError e = file->open(path); e.failed())
        return Failed { path, SystemReason(e.reason) };
    // The pieces are seen on the writer's thread, in order; it has ended
    // when writeTo returns.
    FileStamper stamper;
    platform::FileError written;
    const QString reason
        = Guarded([&] { written = table.writeTo(*file, [&](QByteArrayView piece) { stamper.add(piece); }); });
    if (!reason.isEmpty())
        return Failed { path, SystemReason(reason) };
    if (written.failed())
        return Failed { path, SystemReason(written.reason) };
    if (const platform::FileError e = file->complete(); e.failed())
        return Failed { path, SystemReason(e.reason) };
    stamp = stamper.stamp();
    made = std::move(file);
    return {};
}

// Employees first: periods written without their employees would point at
// identifiers the next start hands out again.
std::optional<DataFiles::Failed> DataFiles::ReplaceFiles(
    std::array<std::unique_ptr<platform::DurableFileWriter>, kJournalTables> &made,
    const std::array<FileStamp, kJournalTables> &stamps)
{
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (!made[t])
            continue;
        if (const platform::FileError e = made[t]->replace(); e.failed())
            return Failed { TableOf(t).fileName(), SystemReason(e.reason) };
        fOnDisk[t] = stamps[t];
        Fault("between-writes");
    }
    return {};
}

// What the clerk is told of a file the close could not write, and of where
// the changes are.
CloseFailure DataFiles::FileNotWritten(const Failed &failed, bool journalComplete, bool hadChanges) const
{
    CloseFailure failure;
    failure.kind = CloseFailure::Kind::FileNotWritten;
    failure.path = failed.path;
    failure.reason = failed.reason;
    if (JournalOnDisk() && QFileInfo::exists(JournalPath()))
        failure.kept = journalComplete ? CloseFailure::Kept::Everything : CloseFailure::Kept::AllButLatest;
    else
        failure.kept = hadChanges ? CloseFailure::Kept::Nothing : CloseFailure::Kept::NoChanges;
    failure.unprotected = fFailure ? fFailure->unprotected : 0;
    return failure;
}

void DataFiles::ReleaseTables()
{
    for (Table *table : fTables) {
        table->setFileName(QString());
        Guarded([table] {
            if (table->active())
                table->close();
        });
    }
}

} // namespace store
