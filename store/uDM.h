#pragma once

#include "store/dataFiles.h"
#include "store/table.h"
#include "store/textPane.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

// The summary refresh the main window installs.
using TOutItog = std::function<void()>;

// The three service results for one employee on one day.
struct TExpItog {
    QString TST; // labour or total service
    QString STS; // insurance service
    QString NST; // continuous service
};

// Surname and initials as the employee list shows them: "Иванов П. С.".
QString ShortName(const QString &last, const QString &first, const QString &middle);

// The data module: the tables, the summary report, and the store's start
// and close, which keep the tables in the data files through DataFiles.
class Tdm {
    // Declared first so that the lock it holds is released after the tables
    // have been closed (and written) at the end of the program.
    DataFiles fFiles;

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
    const QString &Path() const { return fFiles.Dir(); }
    void setPath(const QString &path) { fFiles.setDir(path); }
    const TOutItog &OutItog() const { return fOutItog; }
    void setOutItog(TOutItog outItog) { fOutItog = std::move(outItog); }

    // Starts reading the data files in dataDir (the path OpenDB will be
    // given) on other threads, so that they are read while the application
    // and its window are being built; a data module takes the reading over
    // by AdoptPrefetch. The Prefetch joins its threads in its own destructor.
    using Prefetch = DataFiles::Prefetch;
    static std::shared_ptr<Prefetch> StartPrefetch(const QString &dataDir)
    {
        return DataFiles::StartPrefetch(dataDir);
    }
    void AdoptPrefetch(std::shared_ptr<Prefetch> prefetch) { fFiles.AdoptPrefetch(std::move(prefetch)); }
    // Opens or creates both tables, links them, migrates the legacy period
    // file once. False on any failure.
    bool OpenDB();
    // Opens both tables as the files and the journal of the copy that holds
    // the lock stand, for looking only: nothing is ever written. False on
    // failure.
    bool OpenReadOnly();
    bool ReadOnly() const { return fFiles.ReadOnly(); }
    // Read-only: whether the other copy changed the data since they were read.
    bool ChangedSinceRead() const { return fFiles.ChangedSinceRead(); }
    // Who holds the data folder's lock now; nothing when nobody does.
    std::optional<platform::LockHolder> LockHolder() const { return fFiles.LockHolder(); }
    // Writes the changed tables (Employees first), removes the journal once
    // both are on disk, closes both tables. False on failure: the clerk's
    // changes then stay in the journal for the next start.
    bool CloseDB();
    // Why the last OpenDB failed, in the store's own words; empty after a
    // success.
    const QString &lastError() const { return fLastError; }
    // Why the last CloseDB failed.
    const CloseFailure &closeFailure() const { return fCloseFailure; }
    // What the last CloseDB did about the copy of the files (store/backups.h).
    const CopyOutcome &lastCopy() const { return fFiles.LastCopy(); }
    // What the start wants the clerk to know (a journal replayed but not yet
    // written, a journal set aside).
    const std::vector<StartNotice> &StartNotices() const { return fFiles.StartNotices(); }

    // The journal of committed changes in the data directory: every posted
    // change outside a unit, and every unit as a whole, is on the disk in it
    // before the command that made it goes on.
    static QString JournalFileName() { return DataFiles::JournalFileName(); }
    // Changes made while a unit lives form one journal record, written when
    // the outermost unit ends.
    class ChangeUnit : public DataFiles::ChangeUnit {
    public:
        explicit ChangeUnit(Tdm &dm)
            : DataFiles::ChangeUnit(dm.fFiles)
        {
        }
    };
    // Told of every change that could not be put into the journal: it then
    // lives in memory only.
    void setOnJournalFailure(std::function<void(const JournalFailure &)> handler)
    {
        fFiles.setOnJournalFailure(std::move(handler));
    }
    // Told whenever JournalState() may read differently.
    void setOnJournalState(std::function<void()> handler) { fFiles.setOnJournalState(std::move(handler)); }
    // While changes cannot be journaled, how many and why; nothing while
    // every change is on disk.
    const std::optional<JournalFailure> &JournalState() const { return fFiles.JournalState(); }
    // Tries again to journal the changes a failure left pending (space may
    // have come back). True when nothing is pending any more.
    bool RetryJournal() { return fFiles.RetryJournal(); }
    // Tests only: see DataFiles.
    void setFaultHookForTesting(std::function<void(const char *)> hook)
    {
        fFiles.setFaultHookForTesting(std::move(hook));
    }
    // Opens both tables, each through `open` (from its file, or empty), in
    // the order and with the sorting and the link every start gives them.
    void OpenLinked(const std::function<void(Table &)> &open);
    // Keeps a second copy of the program off the data directory's files.
    using LockResult = DataFiles::LockResult;
    LockResult LockDB(const std::optional<platform::LockHolder> &takeOver = std::nullopt)
    {
        return fFiles.Lock(takeOver);
    }
    void UnlockDB() { fFiles.Unlock(); }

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
    void OpenTables();
    void MigrateLegacyPeriods(const QString &legacyPath);
    // The two halves of OpenLinked; the employees first.
    void OpenEmployees(const std::function<void(Table &)> &open);
    void OpenPeriods(const std::function<void(Table &)> &open);

    TOutItog fOutItog;
    Table::CompactRows fPeriodCells; // reused by every summary
    QString fLastError;
    CloseFailure fCloseFailure;
};

} // namespace store
