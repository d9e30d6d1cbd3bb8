/*
 * Builds the staff report by walking the employee table in its own order and pairing each employee
 * with that employee's periods from the experience table. ForEachEmployee reads all periods once,
 * fills one reused StaffLine with the id, position and name, and calls the visitor. StaffReport's
 * visitor adds the totals on the reference day and, when a threshold is set, keeps only the lines
 * whose reach day falls inside it. LengthKey and SickPayKey turn totals into numbers that sort.
 */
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
    // Years and months are folded into one number. For example, 2 years 3 months 5 days gives (24
    // + 3) * 31 + 5 = 842. Missing totals give -1, below any length.
    return (qint64(t.years) * 12 + t.months) * 31 + t.days;
}

qint64 SickPayKey(const std::optional<KindTotals> &totals)
{
    if (!totals)
        return -1;
    const core::Totals &insurance = (*totals)[size_t(Kind::STS)];
    // Doubling leaves room for the uncapped bit: 60 % capped is 120, 60 % uncapped is 121, and 80
    // % is 160 or 161.
    return qint64(core::SickPayPercent(insurance)) * 2 + (core::SickPayCapped(insurance) ? 0 : 1);
}

bool ForEachEmployee(Table &emp, Table &exp, const ReportProgress &progress,
    const std::function<void(const StaffLine &who, std::span<const PeriodRow> periods)> &visit)
{
    if (!emp.active())
        return true;
    const AllPeriods periods = ReadAllPeriods(exp);
    Field &id = emp.fieldByName(col::Id);
    Field *const parts[]
        = { &emp.fieldByName(col::LName), &emp.fieldByName(col::FName), &emp.fieldByName(col::MName) };
    const int count = emp.recordCount();
    constexpr int kStep = 256; // employees between two reports of progress
    StaffLine who;
    for (int i = 0; i < count; ++i) {
        // The clerk may stop it; the program may be ending while progress
        // lets events run.
        if (progress && i % kStep == 0 && (!progress(i, count) || !emp.active() || !exp.active()))
            return false;
        who.order = i;
        emp.withRecord(i, [&] {
            who.empId = id.asInteger();
            QStringList name;
            for (Field *part : parts) {
                const QString text = part->asString().trimmed();
                if (!text.isEmpty())
                    name << text;
            }
            // Blank name parts are skipped: "Petrov", "Anna" and an empty patronymic give "Petrov
            // Anna".
            who.name = name.join(u' ');
        });
        visit(who, periods.of(who.empId));
    }
    return !progress || progress(count, count);
}

std::optional<qint32> ReachDay(std::span<const PeriodRow> periods, Kind kind, qint32 years)
{
    try {
        return core::DayReaching(MarkedIntervals(periods, kind), years);
    } catch (const std::length_error &) {
        // A date beyond the four-digit years: no day can be named.
        return std::nullopt;
    }
}

std::optional<std::vector<StaffLine>> StaffReport(Table &emp, Table &exp, qint32 refDay,
    const std::optional<Threshold> &threshold, const ReportProgress &progress)
{
    std::vector<StaffLine> lines;
    if (emp.active())
        lines.reserve(size_t(emp.recordCount()));
    const bool done
        = ForEachEmployee(emp, exp, progress, [&](const StaffLine &who, std::span<const PeriodRow> rows) {
              StaffLine line = who;
              line.totals = TotalsOnDay(rows, refDay);
              if (threshold) {
                  line.reachDay = ReachDay(rows, threshold->kind, threshold->years);
                  // An employee with no reach day, or with a reach day outside the inclusive
                  // from..to range, is left out.
                  if (!line.reachDay || *line.reachDay < threshold->from || *line.reachDay > threshold->to)
                      return;
              }
              lines.push_back(std::move(line));
          });
    if (!done)
        return std::nullopt;
    return lines;
}

} // namespace store
