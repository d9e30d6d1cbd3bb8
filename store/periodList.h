#pragma once

#include "core/serviceLength.h"
#include "store/uDM.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace store {

class Table;

// The three kinds of service, in the order of TExpItog.
enum class Kind { TST, STS, NST };
inline constexpr Kind kKinds[] = { Kind::TST, Kind::STS, Kind::NST };

// One period as the period table holds it.
struct PeriodRow {
    qint32 id = 0;
    QString place;
    std::optional<qint32> begin; // day number; none for an empty date
    std::optional<qint32> end; // none: still open
    bool tst = false;
    bool sts = false;
    bool nst = false;
    bool chk = false; // marked for the calculation

    bool countsIn(Kind kind) const;
    // The period as the summary reads it: an empty begin is day 0, an open
    // end runs on (core::OpenEnd).
    core::TRExp interval() const;
};

// The rows of the table's view (for the period table: the current
// employee's periods, in hiring-date order), read without moving its
// current row and without a word to the grids bound to it.
std::vector<PeriodRow> ReadPeriods(Table &exp);
// Every period of the period table, whoever's it is; the place only when asked for.
struct AllPeriods {
    std::vector<PeriodRow> rows; // by employee, each one's in hiring-date order
    std::unordered_map<qint32, std::pair<size_t, size_t>> ranges; // Emp_ID: [first, last) of rows
    // The employee's periods; none for an employee without any.
    std::span<const PeriodRow> of(qint32 empId) const;
};
// Read the same way as ReadPeriods: nothing moves, no view hears a word,
// whatever the master's row.
AllPeriods ReadAllPeriods(Table &exp, bool withPlace = false);

// The marked periods that count in the kind; open ones run on.
std::vector<core::TRExp> MarkedIntervals(std::span<const PeriodRow> rows, Kind kind);

// Totals per kind, in the order of kKinds.
using KindTotals = std::array<core::Totals, 3>;
// The three results of the marked periods on refDay, as ExpItog counts
// them; nothing where ExpItog gives three empty texts: for an employee
// without any period (the summary shows no figures then) and when the
// calculation fails (a date beyond the four-digit years).
std::optional<KindTotals> TotalsOnDay(std::span<const PeriodRow> rows, qint32 refDay);
// The texts of the summary pane for such totals.
TExpItog ItogOf(const std::optional<KindTotals> &totals);
// What sick pay the insurance service gives, as the staff report's column
// says it ("80 %", "60 % (не выше МРОТ)") or in full, as the certificate
// does ("60 % среднего заработка, не выше МРОТ за полный календарный месяц
// (страховой стаж менее 6 месяцев)").
enum class SickPayWording { Column, Full };
QString SickPayText(const core::Totals &insurance, SickPayWording wording);
// The length of one period alone on refDay, marked or not; nothing when it
// cannot be computed.
std::optional<core::Totals> PeriodLength(const PeriodRow &row, qint32 refDay);

} // namespace store
