#pragma once

// The stored versions of the employee and period tables, read where they
// lie, and the writes that bring a version back. The tables keep every
// version of every row and a change log that never shrinks; a version
// brought back is always a new change (a new version, or a record inserted
// again under a new identifier), never a rewrite of what is stored.

#include "store/journal.h"
#include "store/packet.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace store {

class Table;
class Tdm;

// The values of stored version `row` (from 1); throws StoreError when the
// table has no such version.
std::vector<PacketValue> StoredVersion(const Table &table, quint32 row);
// The identifier a version carries.
qint32 StoredId(const Table &table, quint32 row);
// The employee a period version belongs to; 0 when none.
qint32 StoredEmpId(const Table &exp, const std::vector<PacketValue> &values);
// The record's visible version; 0 when it has none (deleted, or never was).
quint32 PresentVersion(const Table &table, qint32 id);

// Writes that make their record the current one (a period's employee
// first); each throws StoreError when a table refuses, or the record is
// not there.
// Inserts the values as a new record; returns its identifier. A period
// goes to the employee its values name.
qint32 InsertVersion(Tdm &dm, JournalTable table, const std::vector<PacketValue> &values);
// Posts the values as the next version of the record `id`.
void PostVersion(Tdm &dm, JournalTable table, qint32 id, const std::vector<PacketValue> &values);
void DeleteRecord(Tdm &dm, JournalTable table, qint32 id, qint32 empId);
void GoToRecord(Tdm &dm, JournalTable table, qint32 id, qint32 empId);

// One entry of a record's history.
struct VersionEvent {
    enum Kind { Inserted, Modified, Deleted };
    Kind kind = Inserted;
    quint32 row = 0; // the version made (Inserted, Modified) or deleted
    quint32 before = 0; // Modified: the version replaced
};

// A record (the employee, or one of its periods) with its history in the
// order of its table's change log.
struct RecordHistory {
    JournalTable table = JournalEmp;
    qint32 id = 0;
    std::vector<VersionEvent> events;
    quint32 present = 0; // the visible version; 0: deleted
};

// The employee and every period that ever belonged to it, deleted ones
// included: the employee first, then the periods in the order they were
// first stored.
std::vector<RecordHistory> HistoryOf(const Tdm &dm, qint32 empId);

// Brings the version back: posts its values as the record's next version,
// or inserts the record again when it was deleted (a period then goes to
// the employee `empId`). Returns the record's present identifier. One
// change of the tables.
qint32 RestoreVersion(Tdm &dm, JournalTable table, quint32 row, qint32 empId);

// An employee deleted from the file, as it was when deleted.
struct DeletedEmployee {
    qint32 id = 0;
    quint32 row = 0; // the version deleted
    QString lastName, firstName, middleName;
    // The versions of its periods deleted with it: the run of period
    // deletions that ends with its last period deleted (the tables keep no
    // order between their logs, and the deletion of an employee deletes all
    // its periods one after another).
    std::vector<quint32> periods;
    // A present employee has the same names (perhaps this one, brought
    // back by an undo).
    bool namesakePresent = false;
};
// What this run knows exactly: the period versions deleted together with
// the employee of that identifier, when the run deleted it.
using DeletedWith = std::function<std::optional<std::vector<quint32>>(qint32 empId)>;
// Every deleted employee, the latest deleted first.
std::vector<DeletedEmployee> DeletedEmployees(const Tdm &dm, const DeletedWith &known = {});
// Inserts the employee and its periods again as they were, as one change;
// returns the employee's new identifier, which becomes current.
qint32 BringBack(Tdm &dm, const DeletedEmployee &employee);

} // namespace store
