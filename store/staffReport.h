#pragma once

#include "store/periodList.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace store {

// "достигает N лет <kind> в период с <from> по <to>".
struct Threshold {
    qint32 years = 5;
    Kind kind = Kind::TST;
    qint32 from = 0; // day numbers, both inclusive
    qint32 to = 0;
};

// One employee's line of the staff report.
struct StaffLine {
    qint32 empId = 0;
    int order = 0; // position in the employee list (surname order)
    QString name; // surname, first name and patronymic
    // The totals on the day as the summary counts them; nothing when the
    // employee has no period (the summary shows no figures then) or the
    // calculation fails.
    std::optional<KindTotals> totals;
    // The day the threshold's years are reached, when a threshold is set.
    std::optional<qint32> reachDay;

    // The summary's text of a kind; empty without totals.
    QString lengthText(Kind kind) const;
    // The sick-pay share from the insurance service ("80 %", "60 % (не
    // выше МРОТ)"); empty without totals.
    QString sickPayText() const;
};

// Called now and then with the employees done and their number; false
// stops the report.
using ReportProgress = std::function<bool(int done, int total)>;

// Walks every employee in the employee list's order, with the employee's
// number, list position and name in `who` (no totals) and the periods;
// progress as the staff report's. False when progress stopped it. Neither
// table moves or tells its views anything.
bool ForEachEmployee(Table &emp, Table &exp, const ReportProgress &progress,
    const std::function<void(const StaffLine &who, std::span<const PeriodRow> periods)> &visit);
// The day on which the marked periods of the kind reach the years (see
// core::DayReaching); nothing when none does or a date lies beyond the
// four-digit years.
std::optional<qint32> ReachDay(std::span<const PeriodRow> periods, Kind kind, qint32 years);

// Every employee in the employee list's order with the three lengths on
// refDay; with a threshold only those whose marked periods of its kind
// reach its years on a day from `from` to `to`. Nothing when progress
// stopped it. Neither table moves or tells its views anything.
std::optional<std::vector<StaffLine>> StaffReport(Table &emp, Table &exp, qint32 refDay,
    const std::optional<Threshold> &threshold, const ReportProgress &progress = {});

// What orders a length column: longer is larger; none is below every length.
qint64 LengthKey(const std::optional<KindTotals> &totals, Kind kind);
// What orders the sick-pay column: the larger share is larger, a share
// limited to the minimum wage below the same share without; none is below all.
qint64 SickPayKey(const std::optional<KindTotals> &totals);

} // namespace store
