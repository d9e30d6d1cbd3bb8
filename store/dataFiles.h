#pragma once

// The two data files (Employees.xml, Experience_v2.xml) in the data folder
// and the journal of committed changes beside them (Tarvik.journal).
//
// What the code keeps true:
//  1. Before a command goes on, what it changed is on the disk in the
//     journal, flushed: one record per command, or per outermost change unit.
//     When the journal cannot be written, the change is told and stays
//     pending in the tables; the next commit or retry writes every pending
//     change as one record.
//  2. The data files are written only by the close, never while the program
//     runs (and by a start that replayed changes from a journal it may not
//     append to); each is replaced whole through a temporary file, so it
//     holds either its old or its new bytes. The close makes both new files
//     in full (streamed, each stamped on its way to the disk) before either
//     replaces its old one.
//  3. Before either data file is replaced, the journal (when there is one)
//     gets a checkpoint with the stamps the files are about to have. A start
//     finds, for each file, the last checkpoint its content matches and
//     replays only the records after it, so a crash between the two writes
//     loses nothing. When that checkpoint cannot be written, a journal that
//     holds every change is kept and the files are not written; one that
//     lacks changes gives way to the files.
//  4. The employee file is written first: periods written without their
//     employees would point at identifiers the next start hands out again.
//  5. A new journal appears under its name only whole: header, a checkpoint
//     of the files as they are on the disk, its first record. The journal is
//     removed only once both files hold everything it has: after the writes
//     of the close or of a start, or at a start that finds nothing in it the
//     files lack.
//  6. What a start does with the journal it finds:
//     - none: the files open as they are;
//     - cut short as it was made (nothing whole in it): removed, without a word;
//     - whole, or with a torn last record: each file takes the whole records
//       after its checkpoint; the journal stays (a torn tail cut away) and
//       takes the run's changes after them, and the close writes the files
//       and removes it. Nothing is lost meanwhile: the files are as they
//       were, and the journal holds every change since their checkpoints,
//       so a crash before the close leads the next start to the same point.
//       (A journal runs without a close have grown past 32 MB is written
//       into the files and removed by the start, as one it may not append to;)
//     - damaged in the middle: each file takes the records up to the first
//       damage after its checkpoint; the whole journal is copied aside
//       (".damaged-<time>"), the lost changes are counted and told, the
//       journal is replaced by a whole one that brings the files to what was
//       restored, and then it goes on as with a whole one;
//     - belonging to other files, or not continuing these files: set aside
//       (".not-applied-<time>"), never applied, the files open as they are;
//     - not a regular file, unreadable, too large, or with a damaged header or
//       first checkpoint: set aside (".unreadable-<time>") the same way.
//     A journal that cannot be set aside, copied or replaced is left as it
//     is by the whole run: no change reaches it, and each is told.
//  7. The lock is held from before the start until after the close; only its
//     holder writes the files or removes what an interrupted write left. (In
//     a folder where no lock file can be made, nothing can be written either,
//     and the program goes on without one.)
//  8. A copy refused by the lock may open read-only: it reads the files and
//     the holder's journal (up to its last whole record) and never writes,
//     moves or removes anything in the folder, the lock included.
//  9. A close that writes a file first puts the pair as it is on the disk
//     into a copy (store/backups.h), but only a pair of one moment: one the
//     start found holding every change of its journal (or with none). A
//     pair the journal had to bring up to date may be of two moments, and
//     its copy would mix them; the next close copies the pair it wrote. A
//     copy that fails is told as a value and never stops the close.

#include "platform/durableFile.h"
#include "platform/folderLock.h"
#include "store/backups.h"
#include "store/fileReports.h"
#include "store/journal.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

class Table;

class DataFiles {
public:
    // The course of a run.
    enum class State {
        Closed, // before the start, after the close, after a failed start
        Opening, // reading the files and replaying the journal
        Open, // every change is journaled before its command goes on
        Closing, // writing the files; changes are no longer journaled
        ReadOnly, // the files and the lock holder's journal as they stood; nothing is ever written
    };

    // The tables kept in the two files, in the order of JournalTable.
    DataFiles(Table &employees, Table &periods);
    ~DataFiles();
    DataFiles(const DataFiles &) = delete;
    DataFiles &operator=(const DataFiles &) = delete;

    static QString JournalFileName();
    // Data folder, ending with the platform's separator.
    const QString &Dir() const { return fDir; }
    void setDir(const QString &dir) { fDir = dir; }
    State state() const { return fState; }

    // Keeps a second copy of the program off the data folder's files.
    struct LockResult {
        enum Outcome {
            Taken,
            HeldByOther, // by a copy that runs
            HeldElsewhere, // by a copy on another computer that may no longer run
            Failed, // reason: the system's
            Damaged, // the lock file can be neither read nor taken over
        };
        Outcome outcome = Taken;
        QString reason;
        std::optional<platform::LockHolder> holder; // held: who, when the lock says
    };
    // takeOver: the holder named in a lock of another computer whom the
    // clerk has made sure no longer runs there.
    LockResult Lock(const std::optional<platform::LockHolder> &takeOver = std::nullopt);
    void Unlock();

    // Both files read on threads of their own, begun before the lock is
    // held. The readings touch only the Prefetch itself, and its own
    // destructor joins them, whoever lets it go last.
    struct Prefetch;
    static std::shared_ptr<Prefetch> StartPrefetch(const QString &dataDir);
    // Open takes what was read only for a file that, once the lock is held,
    // is still the file that was read; any other it reads again.
    void AdoptPrefetch(std::shared_ptr<Prefetch> prefetch) { fPrefetch = std::move(prefetch); }

    // How the data module opens a table: it sets the order and the link, then
    // calls `load`, which gives the table its file's content (or an empty one).
    using Load = std::function<void(Table &)>;
    struct Opener {
        std::function<void(const Load &)> employees;
        std::function<void(const Load &)> periods; // always after the employees
    };
    // Reads both files, replays the journal onto them, opens the tables
    // through `open` and from then on journals every change; writes the
    // replayed changes to the files. Throws on any failure, before either
    // data file is written; Abandon then undoes the rest.
    struct Opened {
        bool periodFileNew = false; // no period file, and the journal brought none
    };
    Opened Open(const Opener &open);
    // For a copy that only looks while another holds the lock: reads both
    // files and that copy's journal as they stand, changing neither (read
    // again while that copy replaces a file meanwhile), and opens the
    // tables through `open`, without their files: nothing can write them.
    // Throws on a file that cannot be read.
    void OpenReadOnly(const Opener &open);
    bool ReadOnly() const { return fState == State::ReadOnly; }
    // Read-only: whether the files or the journal changed since they were read.
    bool ChangedSinceRead() const;
    // Who holds the data folder's lock now, as far as can be told from here.
    std::optional<platform::LockHolder> LockHolder() const;
    // After a failed start: the tables forget their files (nothing may write
    // them) and close; the journal is closed.
    void Abandon();
    // What the last start wants the clerk to know.
    const std::vector<StartNotice> &StartNotices() const { return fStartNotices; }

    // Journals what the tables gained, writes the changed files (employees
    // first), removes the journal once both are on the disk, closes both
    // tables and releases the lock. When a file cannot be written, the
    // changes stay in the journal for the next start.
    CloseFailure Close();
    // What the last close did about the copy of the files it replaced.
    const CopyOutcome &LastCopy() const { return fLastCopy; }

    // Changes made while a unit lives form one journal record, written when
    // the outermost unit ends.
    class ChangeUnit {
    public:
        explicit ChangeUnit(DataFiles &files);
        ~ChangeUnit();
        ChangeUnit(const ChangeUnit &) = delete;
        ChangeUnit &operator=(const ChangeUnit &) = delete;

    private:
        DataFiles &m_files;
    };

    // Told of every change the journal could not take.
    void setOnJournalFailure(std::function<void(const JournalFailure &)> handler)
    {
        fOnJournalFailure = std::move(handler);
    }
    // Told whenever JournalState() may read differently.
    void setOnJournalState(std::function<void()> handler) { fOnJournalState = std::move(handler); }
    // The changes in memory only and why; nothing while every change is on the disk.
    const std::optional<JournalFailure> &JournalState() const { return fFailure; }
    // Tries again to journal the pending changes. True when none is left.
    bool RetryJournal();
    // Tests only: called at the named points of the start and the close
    // ("replay-checkpoint", "close-checkpoint", "between-writes",
    // "before-journal-removed") so that a test can kill the process there.
    void setFaultHookForTesting(std::function<void(const char *)> hook) { fFaultHook = std::move(hook); }

private:
    // The journal file as this run sees it.
    enum class JournalFile {
        None, // the files hold every change
        Ours, // fJournalBytes whole bytes, which this run appends to
        LeftAlone, // one this run could not deal with: never touched (fLeftAlone says why)
    };
    struct DataFile;
    using Files = std::array<DataFile, kJournalTables>;
    using PerTable = std::array<bool, kJournalTables>;
    struct LoadedJournal;
    struct Restored;
    struct Write;
    struct Failed;

    QString JournalPath() const { return fDir + JournalFileName(); }
    Table &TableOf(size_t t) const { return *fTables[t]; }
    bool JournalOnDisk() const { return fJournalFile == JournalFile::Ours; }
    void Fault(const char *point);

    // The start, in its order.
    static void ReadDataFile(DataFile &f);
    static void TakeOrRead(DataFile &f, Prefetch *prefetch, size_t t);
    void ReadFiles(Files &files, const std::function<void()> &meanwhile);
    PerTable ReplayJournal(Files &files);
    std::optional<LoadedJournal> LoadJournal();
    std::optional<Restored> Restore(const JournalContents &journal, const Files &files);
    static qint64 LostChanges(const JournalContents &journal, const std::array<size_t, kJournalTables> &from);
    void Replay(Restored &restored, size_t t, const DataFile &file, const TableDelta &delta, bool merge);
    void KeepDamagedCopy(const QByteArray &bytes, qint64 lost);
    void ContinueJournal(const JournalContents &journal, const Files &files,
        std::array<std::optional<TableDelta>, kJournalTables> &merged);
    void SetJournalAside(StartNotice::Problem problem, const QString &readError = {});
    void LeaveJournalAlone(FailureReason::Kind why, const QString &systemReason);
    void StartJournaling(const Files &files);
    void KeepReplayed(const PerTable &replayed);
    void WriteReplayed(const PerTable &replayed);

    // What a read-only run looks at: both files and the journal.
    using Seen = std::array<platform::FileIdentity, kJournalTables + 1>;
    Seen SeenNow() const;
    // The journal's changes brought into `files`, nothing else touched.
    void LookAtJournal(Files &files);

    // Running.
    void TableChanged();
    // Journals what the tables gained; newChange: a command just made it.
    bool Commit(bool newChange);
    void NotJournaled(const FailureReason &reason, bool newChange);
    std::optional<FailureReason> AppendToJournal(const JournalRecord &record);
    std::optional<FailureReason> CreateJournal(const JournalRecord &record);
    void RemoveJournal();

    // Writing the files, at the start and at the close.
    JournalRecord CheckpointAfter(const Write &write) const;
    std::optional<Failed> WriteTables(const Write &write, const JournalRecord &checkpoint);

    // The close.
    CloseFailure CloseTablesOnly();
    PerTable TablesToWrite() const;
    std::optional<Failed> MakeFile(
        size_t t, std::unique_ptr<platform::DurableFileWriter> &made, FileStamp &stamp);
    std::optional<Failed> ReplaceFiles(
        std::array<std::unique_ptr<platform::DurableFileWriter>, kJournalTables> &made,
        const std::array<FileStamp, kJournalTables> &stamps);
    CloseFailure FileNotWritten(const Failed &failed, bool journalComplete, bool hadChanges) const;
    void ReleaseTables();

    std::array<Table *, kJournalTables> fTables;
    QString fDir;
    // Held from before the start until after the close.
    std::unique_ptr<platform::FolderLock> fLock;
    // Shared only for a deleter that works where the type is unknown.
    std::shared_ptr<Prefetch> fPrefetch;
    State fState = State::Closed;
    bool fLookOnly = false; // a read-only start: the journal is another copy's
    Seen fSeen {}; // read-only: the files and the journal as read
    std::vector<StartNotice> fStartNotices;

    platform::DurableAppendFile fJournal;
    JournalFile fJournalFile = JournalFile::None;
    qint64 fJournalBytes = 0; // Ours: the whole records end here
    FailureReason fLeftAlone; // LeftAlone: why
    std::optional<JournalFailure> fFailure; // while changes are in memory only
    int fUnitDepth = 0;
    std::array<FileStamp, kJournalTables> fOnDisk; // the data files as they are on the disk
    bool fPairOfOneMoment = false; // the files on the disk may be copied
    CopyOutcome fLastCopy;

    std::function<void(const JournalFailure &)> fOnJournalFailure;
    std::function<void()> fOnJournalState;
    std::function<void(const char *)> fFaultHook;
};

} // namespace store
