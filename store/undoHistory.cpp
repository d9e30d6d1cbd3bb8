/*
 * Gives undo and redo of the clerk's steps, worked out from the change logs the two tables keep.
 * capture takes the log entries both tables gained since the last see() as one step, with a
 * summary for the hint. undo and redo move the last step between the two lists and replay its
 * entries the other way round, or again, inside one ChangeUnit, so the whole replay is one journal
 * record. Records inserted again receive new identifiers, and m_alias maps each old identifier to
 * its successor so that later replays and employee references still find them.
 */
#include "store/undoHistory.h"

#include "platform/codePage.h"
#include "store/columns.h"
#include "store/recordHistory.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace store {

namespace {

constexpr quint32 kInsert = RowInserted;
constexpr quint32 kModify = RowModified;
constexpr quint32 kDelete = RowDeleted;

// Integers arrive as qint64 and are narrowed to qint32; any other kind of value reads as 0.
qint32 IntegerOf(const PacketValue &value)
{
    const auto *n = std::get_if<qint64>(&value);
    return n ? qint32(*n) : 0;
}

// A negative column index gives an empty text, as does a cell not holding bytes; bytes are read in
// the platform's ANSI code page.
QString TextOf(const std::vector<PacketValue> &values, int column)
{
    if (column < 0)
        return {};
    const auto *bytes = std::get_if<QByteArray>(&values[size_t(column)]);
    return bytes ? platform::FromAnsi(*bytes) : QString();
}

} // namespace

UndoHistory::UndoHistory(Tdm &dm)
    : m_dm(dm)
{
    reset();
}

void UndoHistory::reset()
{
    m_undo.clear();
    m_redo.clear();
    for (auto &alias : m_alias)
        alias.clear();
    // see() comes last, so whatever the tables already hold counts as taken and the first step
    // starts after it.
    see();
}

void UndoHistory::see()
{
    // A closed table counts 0 entries, so once it is open its log is read from the first entry.
    m_seen[JournalEmp] = m_dm.Emp.active() ? quint32(m_dm.Emp.view().changeLog.size()) : 0;
    m_seen[JournalExp] = m_dm.Exp.active() ? quint32(m_dm.Exp.view().changeLog.size()) : 0;
}

// Collects the employee entries past the seen count, then the period entries; within each table
// they keep the log's order.
std::vector<UndoHistory::Entry> UndoHistory::gainedSinceSeen() const
{
    std::vector<Entry> entries;
    for (const JournalTable t : { JournalEmp, JournalExp }) {
        const Table &table = t == JournalEmp ? m_dm.Emp : m_dm.Exp;
        if (!table.active())
            continue;
        const std::span<const ChangeLogEntry> log = table.view().changeLog;
        for (size_t i = m_seen[t]; i < log.size(); ++i)
            entries.push_back({ t, log[i] });
    }
    return entries;
}

void UndoHistory::capture(std::optional<StepSummary::Kind> kind)
{
    // Changes made by an undo or redo itself are never captured as a step.
    if (m_applying)
        return;
    std::vector<Entry> entries = gainedSinceSeen();
    see();
    if (entries.empty())
        return;
    Step step { std::move(entries), {} };
    step.summary = summarize(step.entries);
    // Example: a command reporting DeleteEmployee whose entries also touched another employee's
    // period keeps that kind but loses the name.
    if (kind) {
        step.summary.kind = *kind;
        // The command's own kind names one employee only where it touched one.
        if (!ofOneEmployee(step.entries))
            step.summary.employee.clear();
    }
    m_undo.push_back(std::move(step));
    m_redo.clear();
}

std::optional<StepSummary> UndoHistory::nextUndo() const
{
    if (m_undo.empty())
        return std::nullopt;
    return m_undo.back().summary;
}

std::optional<std::vector<quint32>> UndoHistory::periodsDeletedWith(qint32 empId) const
{
    // Searches from the newest step back and stops at the first step that deleted an employee row
    // whose stored identifier is empId. The result is that step's deleted period rows, which may
    // be an empty list; aliases are not followed.
    for (auto step = m_undo.rbegin(); step != m_undo.rend(); ++step) {
        const auto deletes
            = [](const Entry &e, JournalTable t) { return e.table == t && e.log.kind == kDelete; };
        const bool ofIt = std::any_of(step->entries.begin(), step->entries.end(),
            [&](const Entry &e) { return deletes(e, JournalEmp) && StoredId(m_dm.Emp, e.log.row) == empId; });
        if (!ofIt)
            continue;
        std::vector<quint32> periods;
        for (const Entry &e : step->entries) {
            if (deletes(e, JournalExp))
                periods.push_back(e.log.row);
        }
        return periods;
    }
    return std::nullopt;
}

std::optional<StepSummary> UndoHistory::nextRedo() const
{
    if (m_redo.empty())
        return std::nullopt;
    return m_redo.back().summary;
}

void UndoHistory::undo()
{
    step(m_undo, m_redo, false);
}

void UndoHistory::redo()
{
    step(m_redo, m_undo, true);
}

void UndoHistory::step(std::vector<Step> &from, std::vector<Step> &to, bool forward)
{
    if (from.empty())
        return;
    // The step leaves `from` before it runs, so that if run throws it can put the step back on
    // that list itself.
    Step step = std::move(from.back());
    from.pop_back();
    run(step, forward);
    to.push_back(std::move(step));
}

void UndoHistory::run(Step &step, bool forward)
{
    // Anything a command left pending is not part of any step.
    see();
    try {
        // m_applying stays set until the unit has closed, so the entries the replay appends are
        // not captured; the see() after it then counts them as seen.
        m_applying = true;
        {
            // The unit ends with this block and writes the whole replay as one journal record.
            Tdm::ChangeUnit unit(m_dm);
            apply(step, forward);
        }
        m_applying = false;
        see();
    } catch (...) {
        m_applying = false;
        // What was done stays and can be undone on its own; the step itself
        // goes back where it was, so the lists still continue one another.
        (forward ? m_redo : m_undo).push_back(std::move(step));
        // Entries appended before the failure become a new step of kind Changes.
        capture(StepSummary::Changes);
        throw;
    }
}

// Employees reinserted come before their periods, employees removed after
// them, so that a period is never inserted for an employee not there yet.
void UndoHistory::apply(const Step &step, bool forward)
{
    // For an undo a logged delete means inserting; for a redo a logged insert does.
    const auto empInserts = [forward](const Entry &e) {
        return e.table == JournalEmp && e.log.kind == (forward ? kInsert : kDelete);
    };
    std::vector<const Entry *> order;
    for (const Entry &e : step.entries)
        order.push_back(&e);
    if (!forward)
        std::reverse(order.begin(), order.end());
    // Employee inserts move to the front; among the rest, period entries come before the remaining
    // employee entries. Example: undoing [delete period A, delete period B, delete employee E]
    // inserts E, then B, then A; redoing it deletes A and B before E.
    std::stable_partition(order.begin(), order.end(), [&](const Entry *e) { return empInserts(*e); });
    std::stable_partition(
        std::find_if(order.begin(), order.end(), [&](const Entry *e) { return !empInserts(*e); }),
        order.end(), [](const Entry *e) { return e->table == JournalExp; });

    // Zero means the step did not act on that table, and that table's current record is left where
    // it is.
    m_lastEmp = m_lastExp = 0;
    for (const Entry *e : order)
        applyEntry(*e, forward);
    // The clerk sees where the step acted.
    if (m_lastEmp != 0)
        m_dm.Emp.locate(col::Id, m_lastEmp);
    if (m_lastExp != 0)
        m_dm.Exp.locate(col::Id, m_lastExp);
}

void UndoHistory::applyEntry(const Entry &entry, bool forward)
{
    const JournalTable t = entry.table;
    const Table &table = t == JournalEmp ? m_dm.Emp : m_dm.Exp;
    const quint32 row = entry.log.row;
    // The identifier as the logged row stored it; present() turns it into the one the record has
    // now.
    const qint32 id = StoredId(table, row);
    const bool inserting = entry.log.kind == (forward ? kInsert : kDelete);
    const bool deleting = entry.log.kind == (forward ? kDelete : kInsert);
    // An edit posts the version it made (forward) or the one it replaced.
    const std::vector<PacketValue> values
        = versionValues(t, inserting || deleting || forward ? row : entry.log.replaced);
    // The values already hold the employee's present identifier, so empId needs no alias lookup.
    const qint32 empId = t == JournalExp ? StoredEmpId(m_dm.Exp, values) : 0;

    qint32 touched = present(t, id);
    if (inserting) {
        // The chain goes on from the identifier the record had last, so
        // that steps naming it by that one find it too.
        const qint32 was = touched;
        // Example: a record stored as 7 is deleted and then inserted again as 12, so m_alias maps
        // 7 to 12; a later re-insert as 15 adds 12 to 15, and 7 then reaches 15.
        touched = InsertVersion(m_dm, t, values);
        if (touched != was)
            m_alias[t][was] = touched;
    } else if (deleting) {
        DeleteRecord(m_dm, t, touched, empId);
        touched = 0;
    } else {
        PostVersion(m_dm, t, touched, values);
    }
    // A period entry sets both positions; an employee entry sets only the employee's, so the
    // period position stays as earlier entries left it.
    if (t == JournalExp) {
        m_lastEmp = empId;
        m_lastExp = touched;
    } else {
        m_lastEmp = touched;
    }
}

std::vector<PacketValue> UndoHistory::versionValues(JournalTable table, quint32 row) const
{
    const Table &t = table == JournalEmp ? m_dm.Emp : m_dm.Exp;
    std::vector<PacketValue> values = StoredVersion(t, row);
    if (table == JournalExp) {
        const int link = t.storedColumn(col::EmpId);
        // Only a link cell holding an integer is rewritten. This way a restored period points at
        // its employee's present identifier, such as 12 rather than 7.
        if (link >= 0 && std::holds_alternative<qint64>(values[size_t(link)]))
            values[size_t(link)] = qint64(present(JournalEmp, IntegerOf(values[size_t(link)])));
    }
    return values;
}

qint32 UndoHistory::present(JournalTable table, qint32 id) const
{
    // Identifiers are never given twice, so the aliases form chains
    // without loops.
    const auto &alias = m_alias[table];
    // An identifier that was never inserted again comes back unchanged.
    for (auto it = alias.find(id); it != alias.end(); it = alias.find(id))
        id = it->second;
    return id;
}

bool UndoHistory::ofOneEmployee(const std::vector<Entry> &entries) const
{
    std::optional<qint32> one;
    for (const Entry &e : entries) {
        // An empty list counts as one employee.
        const qint32 id = e.table == JournalEmp ? StoredId(m_dm.Emp, e.log.row)
                                                : StoredEmpId(m_dm.Exp, StoredVersion(m_dm.Exp, e.log.row));
        if (one && *one != id)
            return false;
        one = id;
    }
    return true;
}

StepSummary UndoHistory::summarize(const std::vector<Entry> &entries) const
{
    std::array<std::array<int, 3>, kJournalTables> counts {}; // insert, modify, delete
    for (const Entry &e : entries) {
        // Any kind other than insert or modify is counted as a delete.
        const int k = e.log.kind == kInsert ? 0 : e.log.kind == kModify ? 1 : 2;
        ++counts[e.table][size_t(k)];
    }
    const auto &emp = counts[JournalEmp];
    const auto &exp = counts[JournalExp];
    const int empAll = emp[0] + emp[1] + emp[2];
    const int expAll = exp[0] + exp[1] + exp[2];

    StepSummary s;
    s.periods = expAll;
    // Only these patterns get a kind of their own; any other mix keeps the default Changes.
    // Example: one employee delete with three period deletes is DeleteEmployee with periods 3.
    if (empAll == 1 && emp[2] == 1 && expAll == exp[2])
        s.kind = StepSummary::DeleteEmployee;
    else if (empAll == 1 && emp[0] == 1 && expAll == exp[0])
        s.kind = StepSummary::AddEmployee;
    else if (empAll == 1 && emp[1] == 1 && expAll == 0)
        s.kind = StepSummary::EditEmployee;
    else if (empAll == 0 && expAll == 1 && exp[0] == 1)
        s.kind = StepSummary::AddPeriod;
    else if (empAll == 0 && expAll == 1 && exp[2] == 1)
        s.kind = StepSummary::DeletePeriod;
    else if (empAll == 0 && expAll == exp[1] && expAll > 0)
        s.kind = marksOnly(entries);

    // The employee: the one whose row the step changed, or whose periods.
    qint32 empId = 0;
    quint32 empRow = 0;
    for (const Entry &e : entries) {
        if (e.table == JournalEmp) {
            empRow = e.log.row;
            break;
        }
    }
    // With no employee entry, the employee comes from the first period version and is looked up by
    // identifier; rows are numbered from 1, so 0 means none.
    if (empRow == 0 && !entries.empty()) {
        const Entry &first = entries.front();
        empId = StoredEmpId(m_dm.Exp, StoredVersion(m_dm.Exp, first.log.row));
        empRow = PresentVersion(m_dm.Emp, empId);
    }
    // A step that changed several employee rows names nobody.
    if (empRow != 0 && (empAll <= 1)) {
        const std::vector<PacketValue> values = m_dm.Emp.view().store->values(empRow - 1);
        s.employee = ShortName(TextOf(values, m_dm.Emp.storedColumn(col::LName)),
            TextOf(values, m_dm.Emp.storedColumn(col::FName)),
            TextOf(values, m_dm.Emp.storedColumn(col::MName)));
    }
    return s;
}

StepSummary::Kind UndoHistory::marksOnly(const std::vector<Entry> &entries) const
{
    const RowStore &rows = *m_dm.Exp.view().store;
    const int chk = m_dm.Exp.storedColumn(col::Chk);
    std::optional<bool> marked;
    for (const Entry &e : entries) {
        std::vector<PacketValue> now = rows.values(e.log.row - 1);
        std::vector<PacketValue> before = rows.values(e.log.replaced - 1);
        const bool mark = std::holds_alternative<bool>(now[size_t(chk)]) && std::get<bool>(now[size_t(chk)]);
        // The mark is copied over from the earlier version, so only the other cells are compared.
        now[size_t(chk)] = before[size_t(chk)];
        // Any other change, or entries that disagree on the mark, is not pure marking: one entry
        // gives EditPeriod, several give Changes.
        if (now != before || (marked && *marked != mark))
            return entries.size() == 1 ? StepSummary::EditPeriod : StepSummary::Changes;
        marked = mark;
    }
    // summarize calls this only with at least one entry, so marked is always set; a cell not
    // holding true counts as cleared.
    return *marked ? StepSummary::MarkPeriods : StepSummary::UnmarkPeriods;
}

} // namespace store
