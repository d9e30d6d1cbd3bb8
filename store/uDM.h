#pragma once

#include "platform/durableFile.h"
#include "store/journal.h"
#include "store/table.h"
#include "store/textPane.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QLockFile;

namespace store {

// The summary refresh the main window installs.
using TOutItog = std::function<void()>;

// The three service results for one employee on one day.
struct TExpItog {
    QString TST; // labour or total service
    QString STS; // insurance service
    QString NST; // continuous service
};

// The data module: the tables, the summary report and the store lifecycle.
class Tdm {
    // Declared first so that it is released after the tables have been
    // closed (and written) at the end of the program.
    std::unique_ptr<QLockFile> fLock;

public:
    Tdm();
    ~Tdm();
    Tdm(const Tdm &) = delete;
    Tdm &operator=(const Tdm &) = delete;

    Table Emp;
    Table Exp;
    Table Tmp;
    DataSource DS_EMP;
    DataSource DS_EXP;

    // Data directory, ending with the platform's separator.
    const QString &Path() const { return fPath; }
    void setPath(const QString &path) { fPath = path; }
    const TOutItog &OutItog() const { return fOutItog; }
    void setOutItog(TOutItog outItog) { fOutItog = std::move(outItog); }

    // Starts reading the data files in dataDir (the path OpenDB will be
    // given) on other threads, so that they are read while the application
    // and its window are being built; a data module takes the reading over
    // by AdoptPrefetch. OpenDB takes what was read only for a file that,
    // once the store holds its lock, is still the file that was read; any
    // other it reads again.
    struct Prefetch;
    static std::shared_ptr<Prefetch> StartPrefetch(const QString &dataDir);
    void AdoptPrefetch(std::shared_ptr<Prefetch> prefetch) { fPrefetch = std::move(prefetch); }
    // Opens or creates both tables, links them, migrates the legacy period
    // file once. False on any failure.
    bool OpenDB();
    // Writes the changed tables (Employees first), removes the journal once
    // both are on disk, closes both tables. False on failure: the clerk's
    // changes then stay in the journal for the next start.
    bool CloseDB();
    // Why the last OpenDB or CloseDB failed; empty after a success. For a
    // failed close a Russian message for the clerk, its lines broken by "\r\n".
    const QString &lastError() const { return fLastError; }
    // What the start wants the clerk to know (a journal replayed but not yet
    // written, a journal set aside), one Russian message each.
    const QStringList &StartNotices() const { return fStartNotices; }

    // The journal of committed changes in the data directory: every posted
    // change outside a unit, and every unit as a whole, is on the disk in it
    // before the command that made it goes on.
    static QString JournalFileName();
    // Changes made while a unit lives form one journal record, written when
    // the outermost unit ends.
    class ChangeUnit {
    public:
        explicit ChangeUnit(Tdm &dm);
        ~ChangeUnit();
        ChangeUnit(const ChangeUnit &) = delete;
        ChangeUnit &operator=(const ChangeUnit &) = delete;

    private:
        Tdm &m_dm;
    };
    // Told, with a Russian message, of every change that could not be put
    // into the journal: it then lives in memory only.
    void setOnJournalFailure(std::function<void(const QString &)> handler)
    {
        fOnJournalFailure = std::move(handler);
    }
    // Told whenever JournalState() may read differently.
    void setOnJournalState(std::function<void()> handler) { fOnJournalState = std::move(handler); }
    // While changes cannot be journaled, a short Russian line saying how
    // many are unprotected and why; empty while every change is on disk.
    QString JournalState() const;
    // Tries again to journal the changes a failure left pending (space may
    // have come back). True when nothing is pending any more.
    bool RetryJournal();
    // Tests only: called at the named points of the start and the close
    // ("replay-checkpoint", "close-checkpoint", "between-writes",
    // "before-journal-removed") so that a test can kill the process there.
    void setFaultHookForTesting(std::function<void(const char *)> hook) { fFaultHook = std::move(hook); }
    // Opens both tables, each through `open` (from its file, or empty), in
    // the order and with the sorting and the link every start gives them.
    void OpenLinked(const std::function<void(Table &)> &open);
    // Keeps a second copy of the program off the data directory's files.
    struct LockResult {
        enum Outcome { Taken, HeldByOther, Failed } outcome = Taken;
        QString reason; // Failed: why, in Russian
    };
    LockResult LockDB();
    void UnlockDB();

    // Deletes the current employee and all of that employee's periods.
    void EmpDel();
    // Marks (f true) or clears every period of the current employee, one
    // change; the current period and the views come back as they were.
    void ExpSelAll(bool f);
    // Results for the current employee on the day of vdt (0: today).
    TExpItog ExpItog(double vdt);
    // Replaces the pane's lines with the summary on the day of dt.
    void pOutItog(double dt, TextPane &meExp);
    // The summary's lines from "Итого:" on, for these results.
    static QStringList ItogLines(const TExpItog &itog);

    QString WrYears(qint32 n) const;
    QString WrMonths(qint32 n) const;
    QString WrDays(qint32 n) const;

    void EmpCalcFields(Table &dataSet);
    void ExpCalcFields(Table &dataSet);
    void EmpAfterScroll(Table &dataSet);

private:
    void ClearItog(TExpItog &itog) const;
    void MigrateLegacyPeriods(const QString &legacyPath);

    struct DataFile;
    static void ReadDataFile(DataFile &f);
    void OpenTables();
    // The two halves of OpenLinked; the employees first.
    void OpenEmployees(const std::function<void(Table &)> &open);
    void OpenPeriods(const std::function<void(Table &)> &open);
    std::array<bool, kJournalTables> ReplayJournal(std::array<DataFile, kJournalTables> &files);
    void SetJournalAside(const QString &why, const QString &suffix);
    void WriteReplayed(const std::array<bool, kJournalTables> &replayed);
    void TableChanged();
    // Journals what the tables gained; newChange: a command just made it.
    bool CommitJournal(bool newChange);
    platform::FileError AppendToJournal(const JournalRecord &record);
    platform::FileError RemoveJournal();
    // This run leaves the journal file as it is, whatever happens.
    void BlockJournal(const QString &reason);
    bool JournalOnDisk() const { return fJournalKeep >= 0 && !fJournalBlocked; }
    void Fault(const char *point);
    Table &JournalTableOf(size_t t) { return t == JournalEmp ? Emp : Exp; }

    QString fPath;
    TOutItog fOutItog;
    QString fLastError;
    QStringList fStartNotices;

    platform::DurableAppendFile fJournal;
    bool fJournalActive = false; // the store is open: changes are journaled
    QString fJournalFailure; // why the last attempt failed; empty while the journal works
    qint64 fUnprotectedCommands = 0; // commands since, in memory only
    qint64 fJournalKeep = -1; // the journal's whole bytes on disk; -1: no journal
    bool fJournalBlocked = false; // a journal this run must not touch
    QString fJournalBlockedReason;
    int fUnitDepth = 0;
    std::array<FileStamp, kJournalTables> fOnDisk; // the data files as they are on disk
    std::function<void(const QString &)> fOnJournalFailure;
    std::function<void()> fOnJournalState;
    std::function<void(const char *)> fFaultHook;
    // The readings begun early touch only the Prefetch itself, whose
    // destructor joins them; shared only for a deleter that works where the
    // type is unknown.
    std::shared_ptr<Prefetch> fPrefetch;
};

} // namespace store
