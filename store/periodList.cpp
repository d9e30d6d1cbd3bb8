#include "store/periodList.h"

#include "core/serviceReach.h"
#include "platform/clock.h"
#include "store/table.h"

#include <stdexcept>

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
    return false;
}

core::TRExp PeriodRow::interval() const
{
    return { begin.value_or(0), end.value_or(core::OpenEnd) };
}

std::vector<PeriodRow> ReadPeriods(Table &exp)
{
    std::vector<PeriodRow> rows;
    if (!exp.active())
        return rows;
    Field &id = exp.fieldByName(u"ID");
    Field &place = exp.fieldByName(u"PLACE");
    Field &dateBeg = exp.fieldByName(u"DATEBEG");
    Field &dateEnd = exp.fieldByName(u"DATEEND");
    Field &tst = exp.fieldByName(u"TST");
    Field &sts = exp.fieldByName(u"STS");
    Field &nst = exp.fieldByName(u"NST");
    Field &chk = exp.fieldByName(u"CHK");
    auto day = [](const Field &f) -> std::optional<qint32> {
        if (f.isNull())
            return std::nullopt;
        return platform::WholeDay(f.asDateTime());
    };
    const int count = exp.recordCount();
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        exp.withRecord(i, [&] {
            rows.push_back({ id.asInteger(), place.asString(), day(dateBeg), day(dateEnd), tst.asBoolean(),
                sts.asBoolean(), nst.asBoolean(), chk.asBoolean() });
        });
    }
    return rows;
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
    try {
        KindTotals totals {};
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
    return { text((*totals)[0]), text((*totals)[1]), text((*totals)[2]) };
}

std::optional<core::Totals> PeriodLength(const PeriodRow &row, qint32 refDay)
{
    const core::TRExp alone[] = { row.interval() };
    try {
        return core::SumTotals(core::OnDay(alone, refDay));
    } catch (const std::length_error &) {
        return std::nullopt;
    }
}

} // namespace store
