#pragma once

// Copies of the data files. At each close that writes them, the pair as it
// is on the disk goes into a folder of its own in the data folder's
// "Копии", named after the moment ("2026-12-13 14-05-09"); the newest 20
// are kept, and the newest of each of the last 12 months. A copy is read
// back into tables of its own, compared with the present data and brought
// back as new versions of the present tables, never by replacing files.

#include "store/journal.h"
#include "store/packet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <compare>
#include <memory>
#include <optional>
#include <vector>

namespace store {

class Tdm;

// The folder of the copies in the data folder, and the path of it
// (ending with the platform's separator).
QString CopiesFolderName();
QString CopiesDir(const QString &dataDir);

// A copy's folder name: the moment, then the number of the copy made in
// that second when it is not the first ("…-02"); names sort by time.
struct CopyName {
    QDateTime when;
    int sequence = 1;
    QString text() const;
    // Nothing for a name that is not a copy's.
    static std::optional<CopyName> Parse(const QString &name);
    std::strong_ordering operator<=>(const CopyName &other) const;
    bool operator==(const CopyName &other) const = default;
};

// What a close's copy came to. A failed copy never stops the close.
struct CopyOutcome {
    enum Kind {
        None, // nothing to copy: no data file yet, or nothing is written
        Skipped, // the pair on the disk is of two moments
        Made,
        Failed,
    };
    Kind kind = None;
    QString path; // Made: the copy's folder; Failed: what could not be made
    QString reason; // Failed: the system's words
};

// Puts the two data files now in dataDir into a new copy (none unless both exist),
// named after `when`: built in a temporary folder of Копии and renamed into
// place, so that a copy is there whole or not at all. A file marked in
// `replaced` is about to be replaced by a rename and gets a second name
// (a hard link) where the file system allows; any other is copied byte
// for byte, so that writing over it in place (`cp`) never alters a copy.
CopyOutcome MakeCopy(
    const QString &dataDir, const QDateTime &when, const std::array<bool, kJournalTables> &replaced);

// Of these copies, those to remove: all but the newest 20 and the newest
// of each month from `today`'s back to the 11 before it.
std::vector<CopyName> CopiesToRemove(std::vector<CopyName> copies, const QDate &today);
// Removes them, whole folders, and what an interrupted copy left; nothing
// else in Копии is touched. Returns how many copies were removed.
int ThinCopies(const QString &dataDir, const QDate &today);

// A copy as the restore window lists it.
struct CopyInfo {
    QString path; // its folder, ending with the separator
    CopyName name;
    int employees = 0; // present versions, not deleted ones
    int periods = 0;
    QString error; // why it cannot be read; the counts are then 0
};
// Every copy, the newest first.
std::vector<CopyInfo> ListCopies(const QString &dataDir);

// The data of a copy in tables of their own (no file of the data folder is
// touched, and none of theirs is ever written). Throws StoreError when a
// file of it cannot be read.
std::unique_ptr<Tdm> ReadCopy(const QString &copyDir);

// What bringing a copy back does to one employee.
struct EmployeeChange {
    enum Kind {
        Returns, // the copy has the employee and the present data do not
        Goes, // the present data have it and the copy does not
        Changes, // both have it: its names or periods differ
    };
    Kind kind = Changes;
    QString name; // "Фамилия Имя Отчество", as the present data have it (the copy's for Returns)
    QString copyName; // Changes: the copy's, when the names differ
    int periods = 0; // periods added, removed or changed with it
};
// Employee by employee, in the order of their names.
std::vector<EmployeeChange> CompareWithCopy(const Tdm &present, const Tdm &copy);

// Makes the present tables hold what the copy holds, as one change: what
// the copy lacks is deleted, what differs is edited, what it alone has is
// inserted again (under new identifiers; periods follow their employee).
void RestoreCopy(Tdm &present, const Tdm &copy);

} // namespace store
