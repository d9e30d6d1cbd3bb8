#include "store/undoHistory.h"

#include "platform/codePage.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace store {

namespace {

constexpr quint32 kInsert = RowInserted;
constexpr quint32 kModify = RowModified;
constexpr quint32 kDelete = RowDeleted;

qint32 IntegerOf(const PacketValue &value)
{
    const auto *n = std::get_if<qint64>(&value);
    return n ? qint32(*n) : 0;
}

QString TextOf(const std::vector<PacketValue> &values, int column)
{
    if (column < 0)
        return {};
    const auto *bytes = std::get_if<QByteArray>(&values[size_t(column)]);
    return bytes ? platform::FromAnsi(*bytes) : QString();
}

// The first character of a name part, or nothing when the part is blank.
QString Initial(const QString &part)
{
    // Blank means nothing above U+0020: a no-break space is a character here.
    if (std::none_of(part.begin(), part.end(), [](QChar c) { return c.unicode() > 0x20; }))
        return {};
    return u" "_s + part.front() + u"."_s;
}

} // namespace

QString ShortName(const QString &last, const QString &first, const QString &middle)
{
    return last + Initial(first) + Initial(middle);
}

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
    see();
}

void UndoHistory::see()
{
    m_seen[JournalEmp] = m_dm.Emp.active() ? quint32(m_dm.Emp.view().changeLog.size()) : 0;
    m_seen[JournalExp] = m_dm.Exp.active() ? quint32(m_dm.Exp.view().changeLog.size()) : 0;
}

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
    if (m_applying)
        return;
    std::vector<Entry> entries = gainedSinceSeen();
    see();
    if (entries.empty())
        return;
    Step step { std::move(entries), {} };
    step.summary = summarize(step.entries);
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
        m_applying = true;
        {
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
        capture(StepSummary::Changes);
        throw;
    }
}

// Employees reinserted come before their periods, employees removed after
// them, so that a period is never inserted for an employee not there yet.
void UndoHistory::apply(const Step &step, bool forward)
{
    const auto empInserts = [forward](const Entry &e) {
        return e.table == JournalEmp && e.log.kind == (forward ? kInsert : kDelete);
    };
    std::vector<const Entry *> order;
    for (const Entry &e : step.entries)
        order.push_back(&e);
    if (!forward)
        std::reverse(order.begin(), order.end());
    std::stable_partition(order.begin(), order.end(), [&](const Entry *e) { return empInserts(*e); });
    std::stable_partition(
        std::find_if(order.begin(), order.end(), [&](const Entry *e) { return !empInserts(*e); }),
        order.end(), [](const Entry *e) { return e->table == JournalExp; });

    m_lastEmp = m_lastExp = 0;
    for (const Entry *e : order)
        applyEntry(*e, forward);
    // The clerk sees where the step acted.
    if (m_lastEmp != 0)
        m_dm.Emp.locate(u"ID", m_lastEmp);
    if (m_lastExp != 0)
        m_dm.Exp.locate(u"ID", m_lastExp);
}

void UndoHistory::applyEntry(const Entry &entry, bool forward)
{
    const JournalTable t = entry.table;
    Table &table = t == JournalEmp ? m_dm.Emp : m_dm.Exp;
    const quint32 row = entry.log.row;
    const qint32 id = idOf(t, row);
    const bool inserting = entry.log.kind == (forward ? kInsert : kDelete);
    const bool deleting = entry.log.kind == (forward ? kDelete : kInsert);

    if (inserting) {
        const std::vector<PacketValue> values = versionValues(t, row);
        if (t == JournalExp)
            goTo(JournalEmp, empIdOf(values), 0);
        table.insert();
        table.setStoredValues(values);
        table.post();
        const qint32 fresh = table.fieldByName(u"ID").asInteger();
        if (fresh != id)
            m_alias[t][id] = fresh;
        (t == JournalEmp ? m_lastEmp : m_lastExp) = fresh;
        if (t == JournalExp)
            m_lastEmp = empIdOf(values);
        return;
    }

    const qint32 now = present(t, id);
    if (deleting) {
        const qint32 empId = t == JournalExp ? empIdOf(versionValues(t, row)) : 0;
        goTo(t, now, empId);
        table.del();
        if (t == JournalExp) {
            m_lastEmp = empId;
            m_lastExp = 0;
        } else {
            m_lastEmp = 0;
        }
        return;
    }

    // An edit: the version it made (forward) or the one it replaced.
    const std::vector<PacketValue> values = versionValues(t, forward ? row : entry.log.replaced);
    const qint32 empId = t == JournalExp ? empIdOf(values) : 0;
    goTo(t, now, empId);
    table.edit();
    table.setStoredValues(values);
    table.post();
    (t == JournalEmp ? m_lastEmp : m_lastExp) = now;
    if (t == JournalExp)
        m_lastEmp = empId;
}

std::vector<PacketValue> UndoHistory::versionValues(JournalTable table, quint32 row) const
{
    const Table &t = table == JournalEmp ? m_dm.Emp : m_dm.Exp;
    const PacketView view = t.view();
    if (row == 0 || row > view.rowCount() || !view.store)
        throw StoreError(u"Record not found"_s);
    std::vector<PacketValue> values = view.store->values(row - 1);
    if (table == JournalExp) {
        const int link = t.storedColumn(u"EMP_ID");
        if (link >= 0 && std::holds_alternative<qint64>(values[size_t(link)]))
            values[size_t(link)] = qint64(present(JournalEmp, IntegerOf(values[size_t(link)])));
    }
    return values;
}

qint32 UndoHistory::idOf(JournalTable table, quint32 row) const
{
    const Table &t = table == JournalEmp ? m_dm.Emp : m_dm.Exp;
    const PacketView view = t.view();
    const int column = t.storedColumn(u"ID");
    if (row == 0 || row > view.rowCount() || !view.store || column < 0)
        throw StoreError(u"Record not found"_s);
    return IntegerOf(view.store->value(row - 1, size_t(column)));
}

qint32 UndoHistory::present(JournalTable table, qint32 id) const
{
    // Identifiers are never given twice, so the aliases form chains
    // without loops.
    const auto &alias = m_alias[table];
    for (auto it = alias.find(id); it != alias.end(); it = alias.find(id))
        id = it->second;
    return id;
}

bool UndoHistory::ofOneEmployee(const std::vector<Entry> &entries) const
{
    std::optional<qint32> one;
    for (const Entry &e : entries) {
        const qint32 id = e.table == JournalEmp ? idOf(JournalEmp, e.log.row)
                                                : empIdOf(m_dm.Exp.view().store->values(e.log.row - 1));
        if (one && *one != id)
            return false;
        one = id;
    }
    return true;
}

qint32 UndoHistory::empIdOf(const std::vector<PacketValue> &values) const
{
    const int link = m_dm.Exp.storedColumn(u"EMP_ID");
    return link >= 0 ? IntegerOf(values[size_t(link)]) : 0;
}

void UndoHistory::goTo(JournalTable table, qint32 id, qint32 empId)
{
    if (table == JournalExp) {
        goTo(JournalEmp, empId, 0);
        if (!m_dm.Exp.locate(u"ID", id))
            throw StoreError(u"Record not found"_s);
        return;
    }
    if (!m_dm.Emp.locate(u"ID", id))
        throw StoreError(u"Record not found"_s);
}

StepSummary UndoHistory::summarize(const std::vector<Entry> &entries) const
{
    std::array<std::array<int, 3>, kJournalTables> counts {}; // insert, modify, delete
    for (const Entry &e : entries) {
        const int k = e.log.kind == kInsert ? 0 : e.log.kind == kModify ? 1 : 2;
        ++counts[e.table][size_t(k)];
    }
    const auto &emp = counts[JournalEmp];
    const auto &exp = counts[JournalExp];
    const int empAll = emp[0] + emp[1] + emp[2];
    const int expAll = exp[0] + exp[1] + exp[2];

    StepSummary s;
    s.periods = expAll;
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
    if (empRow == 0 && !entries.empty()) {
        const Entry &first = entries.front();
        empId = empIdOf(m_dm.Exp.view().store->values(first.log.row - 1));
        empRow = presentVersion(JournalEmp, empId);
    }
    if (empRow != 0 && (empAll <= 1)) {
        const std::vector<PacketValue> values = m_dm.Emp.view().store->values(empRow - 1);
        s.employee = ShortName(TextOf(values, m_dm.Emp.storedColumn(u"LNAME")),
            TextOf(values, m_dm.Emp.storedColumn(u"FNAME")), TextOf(values, m_dm.Emp.storedColumn(u"MNAME")));
    }
    return s;
}

StepSummary::Kind UndoHistory::marksOnly(const std::vector<Entry> &entries) const
{
    const RowStore &rows = *m_dm.Exp.view().store;
    const int chk = m_dm.Exp.storedColumn(u"CHK");
    std::optional<bool> marked;
    for (const Entry &e : entries) {
        std::vector<PacketValue> now = rows.values(e.log.row - 1);
        std::vector<PacketValue> before = rows.values(e.log.replaced - 1);
        const bool mark = std::holds_alternative<bool>(now[size_t(chk)]) && std::get<bool>(now[size_t(chk)]);
        now[size_t(chk)] = before[size_t(chk)];
        if (now != before || (marked && *marked != mark))
            return entries.size() == 1 ? StepSummary::EditPeriod : StepSummary::Changes;
        marked = mark;
    }
    return *marked ? StepSummary::MarkPeriods : StepSummary::UnmarkPeriods;
}

quint32 UndoHistory::presentVersion(JournalTable table, qint32 id) const
{
    const Table &t = table == JournalEmp ? m_dm.Emp : m_dm.Exp;
    const PacketView view = t.view();
    const int column = t.storedColumn(u"ID");
    if (id == 0 || column < 0 || !view.store)
        return 0;
    const RowStore &rows = *view.store;
    for (size_t row = rows.size(); row-- > 0;) {
        const quint8 state = rows.state(row);
        if ((state & (RowSuperseded | RowDeleted | RowUnused)) == 0 && rows.scalar(row, size_t(column)) == id)
            return quint32(row + 1);
    }
    return 0;
}

} // namespace store
