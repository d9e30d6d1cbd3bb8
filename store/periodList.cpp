/*
 * Turns the period table's records into PeriodRow values and sums the marked ones into the three
 * service totals and their texts. PeriodFields looks the fields up once and reads whichever record
 * is active, so ReadPeriods and ReadAllPeriods only choose which records to visit. ReadAllPeriods
 * also indexes the rows by employee for AllPeriods::of. MarkedIntervals picks one kind's rows,
 * TotalsOnDay hands them to the core calculation, and ItogOf and SickPayText turn the results into
 * text.
 */
#include "store/periodList.h"

#include "core/serviceReach.h"
#include "platform/clock.h"
#include "store/columns.h"
#include "store/table.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace store {

bool PeriodRow::countsIn(Kind kind) const
{
    switch (kind) {
    case Kind::TST:
        return tst;
    case Kind::STS:
        return sts;
    case Kind::NST:
        return nst;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

core::TRExp PeriodRow::interval() const
{
    return { begin.value_or(0), end.value_or(core::OpenEnd) };
}

namespace {

// The period table's fields, to read its active record (the current row or
// one drawn through withRecord) as a PeriodRow.
struct PeriodFields {
    explicit PeriodFields(Table &exp)
        : id(exp.fieldByName(col::Id))
        , place(exp.fieldByName(col::Place))
        , dateBeg(exp.fieldByName(col::DateBeg))
        , dateEnd(exp.fieldByName(col::DateEnd))
        , tst(exp.fieldByName(col::Tst))
        , sts(exp.fieldByName(col::Sts))
        , nst(exp.fieldByName(col::Nst))
        , chk(exp.fieldByName(col::Chk))
    {
    }
    // The place only where it is shown: reports of all employees do not.
    PeriodRow read(bool withPlace) const
    {
        return { id.asInteger(), withPlace ? place.asString() : QString(), day(dateBeg), day(dateEnd),
            tst.asBoolean(), sts.asBoolean(), nst.asBoolean(), chk.asBoolean() };
    }
    static std::optional<qint32> day(const Field &f)
    {
        // A null date stays empty, so interval() can tell an empty begin (day 0) and an open end
        // apart from real days.
        if (f.isNull())
            return std::nullopt;
        return platform::WholeDay(f.asDateTime());
    }
    Field &id, &place, &dateBeg, &dateEnd, &tst, &sts, &nst, &chk;
};

} // namespace

std::vector<PeriodRow> ReadPeriods(Table &exp)
{
    std::vector<PeriodRow> rows;
    if (!exp.active())
        return rows;
    const PeriodFields fields(exp);
    // withRecord draws record i by index, so the loop never steps the table's cursor.
    const int count = exp.recordCount();
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        exp.withRecord(i, [&] { rows.push_back(fields.read(true)); });
    return rows;
}

std::span<const PeriodRow> AllPeriods::of(qint32 empId) const
{
    const auto it = ranges.find(empId);
    if (it == ranges.end())
        return {};
    // The pair is [first, last), so the length is last minus first; e.g. {3, 5} gives rows 3 and
    // 4.
    return std::span(rows).subspan(it->second.first, it->second.second - it->second.first);
}

AllPeriods ReadAllPeriods(Table &exp, bool withPlace)
{
    AllPeriods all;
    if (!exp.active())
        return all;
    const PeriodFields fields(exp);
    Field &empId = exp.fieldByName(col::EmpId);
    // In the order of the period table's index (employee, then hiring date)
    // each employee's periods come one after another, in the list's order.
    std::vector<qint32> owners;
    bool grouped = true;
    exp.withEveryRecord([&] {
        // A period without an employee is left out and falls in no range.
        if (empId.isNull())
            return;
        const qint32 id = empId.asInteger();
        // A range opens only when the owner differs from the previous row's; if that employee
        // already has a range, its periods are split and the grouped path is given up.
        if (owners.empty() || owners.back() != id) {
            const bool fresh = all.ranges.emplace(id, std::pair { all.rows.size(), all.rows.size() }).second;
            grouped = grouped && fresh;
        }
        owners.push_back(id);
        all.rows.push_back(fields.read(withPlace));
        all.ranges[id].second = all.rows.size();
    });
    if (!grouped) {
        // Another index: gather each employee's periods, keeping their order.
        std::vector<size_t> order(all.rows.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // A stable sort by owner keeps each employee's rows in table order; e.g. owners 5, 7, 5
        // give order 0, 2, 1, so 5 gets [0, 2) and 7 gets [2, 3).
        std::stable_sort(
            order.begin(), order.end(), [&](size_t a, size_t b) { return owners[a] < owners[b]; });
        std::vector<PeriodRow> rows;
        rows.reserve(order.size());
        // Once the order broke, the first pass's ranges can cover other employees' rows, so every
        // range is rebuilt.
        all.ranges.clear();
        for (const size_t i : order) {
            auto &range = all.ranges.try_emplace(owners[i], rows.size(), rows.size()).first->second;
            rows.push_back(std::move(all.rows[i]));
            range.second = rows.size();
        }
        all.rows = std::move(rows);
    }
    return all;
}

std::vector<core::TRExp> MarkedIntervals(std::span<const PeriodRow> rows, Kind kind)
{
    std::vector<core::TRExp> intervals;
    for (const PeriodRow &row : rows) {
        if (row.chk && row.countsIn(kind))
            intervals.push_back(row.interval());
    }
    return intervals;
}

std::optional<KindTotals> TotalsOnDay(std::span<const PeriodRow> rows, qint32 refDay)
{
    if (rows.empty())
        return std::nullopt;
    try {
        KindTotals totals {};
        // Slot k sums only the marked intervals of kKinds[k].
        for (size_t k = 0; k < std::size(kKinds); ++k)
            totals[k] = core::SumTotals(core::OnDay(MarkedIntervals(rows, kKinds[k]), refDay));
        return totals;
    } catch (const std::length_error &) {
        return std::nullopt;
    }
}

TExpItog ItogOf(const std::optional<KindTotals> &totals)
{
    if (!totals)
        return {};
    auto text = [](const core::Totals &t) { return QString::fromStdString(core::TotalsText(t)); };
    // Indexes 0, 1 and 2 follow kKinds, which is TExpItog's order.
    return { text((*totals)[0]), text((*totals)[1]), text((*totals)[2]) };
}

QString SickPayText(const core::Totals &insurance, SickPayWording wording)
{
    QString text = QString::number(core::SickPayPercent(insurance)) + u" %"_s;
    if (wording == SickPayWording::Full)
        text += u" среднего заработка"_s;
    // The full wording names the threshold core::SickPayFullMonths, with the month word from
    // core::WrMonths.
    if (core::SickPayCapped(insurance)) {
        text += wording == SickPayWording::Full
            ? u", не выше МРОТ за полный календарный месяц (страховой стаж менее "_s
                + QString::number(core::SickPayFullMonths) + u' '
                + QString::fromStdString(core::WrMonths(core::SickPayFullMonths)) + u')'
            : u" (не выше МРОТ)"_s;
    }
    return text;
}

std::optional<core::Totals> PeriodLength(const PeriodRow &row, qint32 refDay)
{
    // A one-element array sends one period through the same OnDay and SumTotals path, with its chk
    // and kind flags unchecked.
    const core::TRExp alone[] = { row.interval() };
    try {
        return core::SumTotals(core::OnDay(alone, refDay));
    } catch (const std::length_error &) {
        return std::nullopt;
    }
}

} // namespace store
