#include "store/staffReport.h"

#include "core/serviceReach.h"
#include "store/columns.h"
#include "store/table.h"

#include <QStringList>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace store {

QString StaffLine::lengthText(Kind kind) const
{
    if (!totals)
        return {};
    return QString::fromStdString(core::TotalsText((*totals)[size_t(kind)]));
}

QString StaffLine::sickPayText() const
{
    if (!totals)
        return {};
    return SickPayText((*totals)[size_t(Kind::STS)], SickPayWording::Column);
}

qint64 LengthKey(const std::optional<KindTotals> &totals, Kind kind)
{
    if (!totals)
        return -1;
    const core::Totals &t = (*totals)[size_t(kind)];
    return (qint64(t.years) * 12 + t.months) * 31 + t.days;
}

qint64 SickPayKey(const std::optional<KindTotals> &totals)
{
    if (!totals)
        return -1;
    const core::Totals &insurance = (*totals)[size_t(Kind::STS)];
    return qint64(core::SickPayPercent(insurance)) * 2 + (core::SickPayCapped(insurance) ? 0 : 1);
}

std::optional<std::vector<StaffLine>> StaffReport(Table &emp, Table &exp, qint32 refDay,
    const std::optional<Threshold> &threshold, const ReportProgress &progress)
{
    std::vector<StaffLine> lines;
    if (!emp.active())
        return lines;
    const AllPeriods periods = ReadAllPeriods(exp);
    Field &id = emp.fieldByName(col::Id);
    Field *const parts[]
        = { &emp.fieldByName(col::LName), &emp.fieldByName(col::FName), &emp.fieldByName(col::MName) };
    const int count = emp.recordCount();
    lines.reserve(size_t(count));
    constexpr int kStep = 256; // employees between two reports of progress
    for (int i = 0; i < count; ++i) {
        // The clerk may stop it; the program may be ending while progress
        // lets events run.
        if (progress && i % kStep == 0 && (!progress(i, count) || !emp.active() || !exp.active()))
            return std::nullopt;
        StaffLine line;
        line.order = i;
        emp.withRecord(i, [&] {
            line.empId = id.asInteger();
            QStringList name;
            for (Field *part : parts) {
                const QString text = part->asString().trimmed();
                if (!text.isEmpty())
                    name << text;
            }
            line.name = name.join(u' ');
        });
        const std::span<const PeriodRow> rows = periods.of(line.empId);
        line.totals = TotalsOnDay(rows, refDay);
        if (threshold) {
            try {
                line.reachDay = core::DayReaching(MarkedIntervals(rows, threshold->kind), threshold->years);
            } catch (const std::length_error &) {
                // A date beyond the four-digit years: no day can be named.
            }
            if (!line.reachDay || *line.reachDay < threshold->from || *line.reachDay > threshold->to)
                continue;
        }
        lines.push_back(std::move(line));
    }
    if (progress && !progress(count, count))
        return std::nullopt;
    return lines;
}

} // namespace store
