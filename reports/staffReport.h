#pragma once

#include "store/staffReport.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QTextDocument;

namespace reports {

// The columns of the staff report, in the order the table shows them; the
// reach column only when a threshold is set.
enum class StaffColumn { No, Name, Tst, Sts, Nst, SickPay, Reach };
inline constexpr int kStaffColumns = int(StaffColumn::Reach) + 1;

// What a staff report is of: the day its lengths are on and, when set, the
// threshold its lines reach.
struct StaffReportHead {
    qint32 refDay = 0;
    std::optional<store::Threshold> threshold;
};

// The kinds as a threshold names them ("страхового стажа").
QString StaffKindName(store::Kind kind);
// The column's heading: the reach column says the threshold's years
// ("Достигает 5 лет"), empty without one.
QString StaffColumnTitle(StaffColumn column, const std::optional<store::Threshold> &threshold);
// The columns shown: all but the reach column without a threshold.
std::vector<StaffColumn> StaffShownColumns(const std::optional<store::Threshold> &threshold);
// What the line shows in the column: the summary's texts, nothing where it
// has no figures.
QString StaffCellText(const store::StaffLine &line, StaffColumn column);
// What orders the column: the length itself, not its text; the position in
// the employee list for the number and the name; a missing day below all.
qint64 StaffSortKey(const store::StaffLine &line, StaffColumn column);
// The lines in the column's order, either way; equal keys keep the employee
// list's order whichever way the column sorts.
std::vector<store::StaffLine> SortStaff(
    std::vector<store::StaffLine> lines, StaffColumn column, Qt::SortOrder order);

// The shown columns' titles, then a row for each line, in the lines' order.
QList<QStringList> StaffTable(const std::vector<store::StaffLine> &lines, const StaffReportHead &head);
// That table as a CSV file for spreadsheets.
QByteArray StaffCsv(const std::vector<store::StaffLine> &lines, const StaffReportHead &head);
// The printout: the day and the threshold above the table, the count below.
std::unique_ptr<QTextDocument> StaffDocument(
    const std::vector<store::StaffLine> &lines, const StaffReportHead &head);
// The reach column makes the table too wide for a portrait page.
QPageLayout::Orientation StaffPageOrientation(const StaffReportHead &head);
// "Стаж_на_ДД.ММ.ГГГГ" with the extension.
QString StaffFileName(const StaffReportHead &head, const QString &extension);

} // namespace reports
