/*
 * Reads the stored versions and change logs of the employee and period tables, and writes versions
 * back through the ordinary insert, edit and delete path. Version n is store row n − 1. A record's
 * present version is its newest one that is not superseded, deleted or unused. HistoryOf joins the
 * stored Id and EmpId columns with each table's log. RestoreVersion and BringBack reinsert or
 * repost, and each write first makes its record current with GoToRecord, the period's employee
 * before the period.
 */
#include "store/recordHistory.h"

#include "platform/codePage.h"
#include "store/columns.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;

namespace store {

namespace {

Table &TableOf(Tdm &dm, JournalTable table)
{
    // Any value other than JournalEmp selects the period table.
    return table == JournalEmp ? dm.Emp : dm.Exp;
}

const Table &TableOf(const Tdm &dm, JournalTable table)
{
    return table == JournalEmp ? dm.Emp : dm.Exp;
}

qint32 IntegerOf(const PacketValue &value)
{
    // Only an integer yields an identifier; any other value gives 0, and wider integers keep their
    // low 32 bits.
    const auto *n = std::get_if<qint64>(&value);
    return n ? qint32(*n) : 0;
}

[[noreturn]] void NotFound()
{
    throw StoreError(u"Record not found"_s);
}

// The identifier, or the employee, of every stored version, read once.
std::vector<qint32> ColumnOf(const Table &table, QStringView field)
{
    const PacketView view = table.view();
    const int column = table.storedColumn(field);
    // Sized to every stored version, so version row always has index row − 1; with no such column
    // or no store every entry stays 0.
    std::vector<qint32> values(view.rowCount());
    if (column < 0 || !view.store)
        return values;
    for (size_t row = 0; row < values.size(); ++row)
        values[row] = qint32(view.store->cell(row, size_t(column)));
    return values;
}

} // namespace

std::vector<PacketValue> StoredVersion(const Table &table, quint32 row)
{
    const PacketView view = table.view();
    // Version 0 never exists; version n lives at store row n − 1.
    if (row == 0 || row > view.rowCount() || !view.store)
        NotFound();
    return view.store->values(row - 1);
}

qint32 StoredId(const Table &table, quint32 row)
{
    const PacketView view = table.view();
    const int column = table.storedColumn(col::Id);
    if (row == 0 || row > view.rowCount() || !view.store || column < 0)
        NotFound();
    return IntegerOf(view.store->value(row - 1, size_t(column)));
}

qint32 StoredEmpId(const Table &exp, const std::vector<PacketValue> &values)
{
    const int link = exp.storedColumn(col::EmpId);
    // A missing link column, or one past the end of values, gives 0 instead of throwing.
    return link >= 0 && size_t(link) < values.size() ? IntegerOf(values[size_t(link)]) : 0;
}

quint32 PresentVersion(const Table &table, qint32 id)
{
    const PacketView view = table.view();
    const int column = table.storedColumn(col::Id);
    // Identifier 0 is never looked for, so it has no present version.
    if (id == 0 || column < 0 || !view.store)
        return 0;
    const RowStore &rows = *view.store;
    // Scans from the newest version down and returns the first visible one carrying id; scalar
    // gives nothing for a null or text cell, which never equals id.
    for (size_t row = rows.size(); row-- > 0;) {
        const bool visible = (rows.state(row) & (RowSuperseded | RowDeleted | RowUnused)) == 0;
        if (visible && rows.scalar(row, size_t(column)) == id)
            return quint32(row + 1);
    }
    return 0;
}

void GoToRecord(Tdm &dm, JournalTable table, qint32 id, qint32 empId)
{
    if (table == JournalExp) {
        // The employee is made current first, because the period table's view holds the current
        // employee's periods; an employee that is not found throws before the period is looked
        // for.
        GoToRecord(dm, JournalEmp, empId, 0);
        if (!dm.Exp.locate(col::Id, id))
            NotFound();
        return;
    }
    if (!dm.Emp.locate(col::Id, id))
        NotFound();
}

qint32 InsertVersion(Tdm &dm, JournalTable table, const std::vector<PacketValue> &values)
{
    if (table == JournalExp)
        GoToRecord(dm, JournalEmp, StoredEmpId(dm.Exp, values), 0);
    Table &t = TableOf(dm, table);
    t.insert();
    t.setStoredValues(values);
    t.post();
    return t.fieldByName(col::Id).asInteger();
}

void PostVersion(Tdm &dm, JournalTable table, qint32 id, const std::vector<PacketValue> &values)
{
    // For a period, the employee comes from the values being posted.
    GoToRecord(dm, table, id, table == JournalExp ? StoredEmpId(dm.Exp, values) : 0);
    Table &t = TableOf(dm, table);
    t.edit();
    t.setStoredValues(values);
    t.post();
}

void DeleteRecord(Tdm &dm, JournalTable table, qint32 id, qint32 empId)
{
    GoToRecord(dm, table, id, empId);
    TableOf(dm, table).del();
}

std::vector<RecordHistory> HistoryOf(const Tdm &dm, qint32 empId)
{
    std::vector<RecordHistory> records;
    std::map<qint32, size_t> recordOf; // period identifier -> index in records
    // The employee's record goes first; it is dropped at the end if nothing fills it.
    records.push_back({ JournalEmp, empId, {}, 0 });

    const std::vector<qint32> periodIds = ColumnOf(dm.Exp, col::Id);
    const std::vector<qint32> owners = ColumnOf(dm.Exp, col::EmpId);
    // Every period that ever belonged to the employee, in the order of its
    // first stored version: one that no logged change ever touched (a file
    // saved without its log) has a history too.
    std::set<qint32> periods;
    // Versions are walked in stored order, so each period enters at its first version owned by the
    // employee; the set keeps later versions from adding it twice.
    for (size_t row = 0; row < owners.size(); ++row) {
        if (owners[row] == empId && periods.insert(periodIds[row]).second) {
            recordOf.emplace(periodIds[row], records.size());
            records.push_back({ JournalExp, periodIds[row], {}, 0 });
        }
    }

    for (const JournalTable t : { JournalEmp, JournalExp }) {
        const Table &table = TableOf(dm, t);
        if (!table.active())
            continue;
        const std::vector<qint32> ids = t == JournalEmp ? ColumnOf(table, col::Id) : periodIds;
        // A log row outside the stored versions maps to identifier 0.
        const auto idOf = [&](quint32 row) { return row >= 1 && row <= ids.size() ? ids[row - 1] : 0; };
        for (const ChangeLogEntry &entry : table.view().changeLog) {
            const qint32 id = idOf(entry.row);
            RecordHistory *record = nullptr;
            // A period's log entries count even for versions that name another employee, since
            // only the period's identifier is matched.
            if (t == JournalEmp && id == empId) {
                record = &records.front();
            } else if (t == JournalExp && periods.count(id)) {
                auto [at, fresh] = recordOf.try_emplace(id, records.size());
                if (fresh)
                    records.push_back({ JournalExp, id, {}, 0 });
                record = &records[at->second];
            }
            if (!record)
                continue;
            // Any log kind other than insert or modify is taken as a deletion.
            const VersionEvent::Kind kind = entry.kind == RowInserted ? VersionEvent::Inserted
                : entry.kind == RowModified                           ? VersionEvent::Modified
                                                                      : VersionEvent::Deleted;
            record->events.push_back({ kind, entry.row, entry.replaced });
        }
    }

    for (RecordHistory &record : records) {
        record.present = PresentVersion(TableOf(dm, record.table), record.id);
        // A record stored before its file kept a log starts with the
        // version its first logged change began from.
        if (record.events.empty() || record.events.front().kind != VersionEvent::Inserted) {
            // e.g. a period stored as version 3 and then modified into version 8 has [Modified 8
            // from 3] and gains [Inserted 3] in front. A deletion of version 5 gains [Inserted 5].
            // With no events the present version is used; when that is 0, nothing is added.
            quint32 first = record.present;
            if (!record.events.empty()) {
                const VersionEvent &e = record.events.front();
                first = e.kind == VersionEvent::Modified ? e.before : e.row;
            }
            if (first != 0)
                record.events.insert(record.events.begin(), { VersionEvent::Inserted, first, 0 });
        }
    }
    // A record with no event at all is dropped, the employee's own record included.
    std::erase_if(records, [](const RecordHistory &r) { return r.events.empty(); });
    return records;
}

qint32 RestoreVersion(Tdm &dm, JournalTable table, quint32 row, qint32 empId)
{
    const Table &t = TableOf(dm, table);
    // Both throw StoreError for a missing version before anything is written.
    const qint32 id = StoredId(t, row);
    std::vector<PacketValue> values = StoredVersion(t, row);
    if (table == JournalExp) {
        // The restored period goes to empId, whatever employee it named when it was stored.
        const int link = t.storedColumn(col::EmpId);
        if (link >= 0)
            values[size_t(link)] = qint64(empId);
    }
    const quint32 present = PresentVersion(t, id);
    // With no present version the record is inserted again, and the new identifier is returned.
    if (present == 0)
        return InsertVersion(dm, table, values);
    // A version that is already present is not posted again; its record is only made current.
    if (present != row)
        PostVersion(dm, table, id, values);
    else
        GoToRecord(dm, table, id, empId);
    return id;
}

std::vector<DeletedEmployee> DeletedEmployees(const Tdm &dm, const DeletedWith &known)
{
    std::vector<DeletedEmployee> deleted;
    if (!dm.Emp.active() || !dm.Exp.active())
        return deleted;
    const PacketView emp = dm.Emp.view();
    const int lastCol = dm.Emp.storedColumn(col::LName);
    const int firstCol = dm.Emp.storedColumn(col::FName);
    const int middleCol = dm.Emp.storedColumn(col::MName);
    const auto text = [&](size_t row, int column) {
        return column < 0 ? QString() : platform::FromAnsi(emp.store->bytes(row, size_t(column)));
    };
    using Names = std::tuple<QString, QString, QString>;
    std::set<Names> present;
    // The names of every visible employee version, compared as exact triples, mark namesakes.
    for (size_t row = 0; row < emp.rowCount(); ++row) {
        if ((emp.store->state(row) & (RowSuperseded | RowDeleted | RowUnused)) == 0)
            present.insert({ text(row, lastCol), text(row, firstCol), text(row, middleCol) });
    }

    const std::vector<qint32> ids = ColumnOf(dm.Emp, col::Id);
    const std::vector<qint32> owners = ColumnOf(dm.Exp, col::EmpId);
    const std::span<const ChangeLogEntry> expLog = dm.Exp.view().changeLog;
    const auto ownerOf = [&](const ChangeLogEntry &e) {
        return e.row >= 1 && e.row <= owners.size() ? owners[e.row - 1] : 0;
    };
    const std::span<const ChangeLogEntry> empLog = emp.changeLog;
    // The log is walked from its end, so the latest deletion comes first; entries whose version
    // lies outside the store are skipped.
    for (size_t i = empLog.size(); i-- > 0;) {
        const ChangeLogEntry &entry = empLog[i];
        if (entry.kind != RowDeleted || entry.row == 0 || entry.row > ids.size())
            continue;
        const size_t row = entry.row - 1;
        DeletedEmployee e;
        e.id = ids[row];
        e.row = entry.row;
        e.lastName = text(row, lastCol);
        e.firstName = text(row, firstCol);
        e.middleName = text(row, middleCol);
        e.namesakePresent = present.count({ e.lastName, e.firstName, e.middleName }) > 0;
        // An exact list from the caller wins over the guess below; an empty DeletedWith gives
        // none.
        if (const auto exact = known ? known(e.id) : std::nullopt) {
            e.periods = *exact;
            deleted.push_back(std::move(e));
            continue;
        }
        // The run of its period deletions that ends with the last of them.
        size_t end = expLog.size();
        // end stops just after the last period deletion whose version names this employee, and
        // begin walks back over the unbroken run of such deletions. e.g. the log [Del a(7), Mod,
        // Del b(7), Del c(7), Ins] gives b and c for employee 7. With no match both reach 0 and
        // the list is empty.
        while (end > 0 && !(expLog[end - 1].kind == RowDeleted && ownerOf(expLog[end - 1]) == e.id))
            --end;
        size_t begin = end;
        while (begin > 0 && expLog[begin - 1].kind == RowDeleted && ownerOf(expLog[begin - 1]) == e.id)
            --begin;
        for (size_t k = begin; k < end; ++k)
            e.periods.push_back(expLog[k].row);
        deleted.push_back(std::move(e));
    }
    return deleted;
}

qint32 BringBack(Tdm &dm, const DeletedEmployee &employee)
{
    // The unit lives until the function returns and covers the employee insert and every period
    // insert.
    Tdm::ChangeUnit unit(dm);
    const qint32 id = InsertVersion(dm, JournalEmp, StoredVersion(dm.Emp, employee.row));
    const int link = dm.Exp.storedColumn(col::EmpId);
    for (const quint32 row : employee.periods) {
        std::vector<PacketValue> values = StoredVersion(dm.Exp, row);
        if (link >= 0)
            values[size_t(link)] = qint64(id);
        InsertVersion(dm, JournalExp, values);
    }
    GoToRecord(dm, JournalEmp, id, 0);
    return id;
}

} // namespace store
