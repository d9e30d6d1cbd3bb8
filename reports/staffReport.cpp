/*
 * Turns staff report lines into a column set, cell texts and sort keys, and from those into one
 * table of strings that feeds both the CSV export and the printed document. StaffShownColumns
 * picks the columns, and StaffTable joins their titles and each line's cells through
 * StaffColumnTitle and StaffCellText. SortStaff orders lines by StaffSortKey before they reach the
 * table. The head's threshold switches on the reach column, the subtitle and the landscape page
 * together.
 */
#include "reports/staffReport.h"

#include "platform/csv.h"
#include "reports/paper.h"

#include <QTextDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// The kind of a length column: the three stand in the order of store::kKinds.
store::Kind KindOf(StaffColumn column)
{
    // Only valid for Tst, Sts and Nst: Tst maps to kKinds[0], Sts to kKinds[1], Nst to kKinds[2].
    return store::kKinds[size_t(column) - size_t(StaffColumn::Tst)];
}

} // namespace

QString StaffKindName(store::Kind kind)
{
    // Indexed by the kind's numeric value, so the array must follow the Kind enum's order.
    static const QString names[] = { u"трудового стажа"_s, u"страхового стажа"_s, u"непрерывного стажа"_s };
    return names[size_t(kind)];
}

QString StaffColumnTitle(StaffColumn column, const std::optional<store::Threshold> &threshold)
{
    if (column == StaffColumn::Reach)
        return threshold ? u"Достигает "_s + YearsText(threshold->years) : QString();
    // Indexed by the column's value; Reach, the last value, was answered above, so the array holds
    // only No through SickPay.
    static const QString titles[] = { u"№"_s, u"Ф. И. О."_s, u"Трудовой, общий стаж"_s, u"Страховой стаж"_s,
        u"Непрерывный стаж"_s, u"Пособие"_s };
    return titles[size_t(column)];
}

std::vector<StaffColumn> StaffShownColumns(const std::optional<store::Threshold> &threshold)
{
    std::vector<StaffColumn> columns;
    // Walks every column value in enum order, so shown columns keep the table's fixed
    // left-to-right order.
    for (int c = 0; c < kStaffColumns; ++c) {
        if (StaffColumn(c) != StaffColumn::Reach || threshold)
            columns.push_back(StaffColumn(c));
    }
    return columns;
}

QString StaffCellText(const store::StaffLine &line, StaffColumn column)
{
    switch (column) {
    case StaffColumn::No:
        // The order is zero-based; it stays with the employee after sorting, so the number is the
        // list position, not the row's place.
        return QString::number(line.order + 1);
    case StaffColumn::Name:
        return line.name;
    case StaffColumn::Tst:
    case StaffColumn::Sts:
    case StaffColumn::Nst:
        return line.lengthText(KindOf(column));
    case StaffColumn::SickPay:
        return line.sickPayText();
    case StaffColumn::Reach:
        return line.reachDay ? DateText(*line.reachDay) : QString();
    }
    return {};
}

qint64 StaffSortKey(const store::StaffLine &line, StaffColumn column)
{
    switch (column) {
    case StaffColumn::No:
    case StaffColumn::Name:
        return line.order;
    case StaffColumn::Tst:
    case StaffColumn::Sts:
    case StaffColumn::Nst:
        // Lengths sort by a numeric key from the totals, so "10 лет" sorts after "9 лет" where
        // text order would not.
        return store::LengthKey(line.totals, KindOf(column));
    case StaffColumn::SickPay:
        return store::SickPayKey(line.totals);
    case StaffColumn::Reach:
        // A missing reach day sorts as -1.
        return line.reachDay.value_or(-1);
    }
    return 0;
}

std::vector<store::StaffLine> SortStaff(
    std::vector<store::StaffLine> lines, StaffColumn column, Qt::SortOrder order)
{
    // std::sort is not stable, so the tie-break on order keeps equal keys in list order; it stays
    // ascending even when the column sorts descending.
    std::sort(lines.begin(), lines.end(), [&](const store::StaffLine &a, const store::StaffLine &b) {
        const qint64 x = StaffSortKey(a, column);
        const qint64 y = StaffSortKey(b, column);
        if (x != y)
            return order == Qt::AscendingOrder ? x < y : x > y;
        return a.order < b.order;
    });
    return lines;
}

QList<QStringList> StaffTable(const std::vector<store::StaffLine> &lines, const StaffReportHead &head)
{
    const std::vector<StaffColumn> columns = StaffShownColumns(head.threshold);
    QList<QStringList> table;
    // One extra slot for the title row.
    table.reserve(qsizetype(lines.size()) + 1);
    QStringList titles;
    for (const StaffColumn column : columns)
        titles << StaffColumnTitle(column, head.threshold);
    table << titles;
    for (const store::StaffLine &line : lines) {
        QStringList row;
        for (const StaffColumn column : columns)
            row << StaffCellText(line, column);
        table << row;
    }
    return table;
}

QByteArray StaffCsv(const std::vector<store::StaffLine> &lines, const StaffReportHead &head)
{
    return platform::CsvBytes(StaffTable(lines, head));
}

std::unique_ptr<QTextDocument> StaffDocument(
    const std::vector<store::StaffLine> &lines, const StaffReportHead &head)
{
    QStringList subtitles;
    if (const auto &t = head.threshold) {
        subtitles << u"достигают "_s + YearsText(t->years) + u' ' + StaffKindName(t->kind) + u" в период с "_s
                + DateText(t->from) + u" по "_s + DateText(t->to);
    }
    const QList<QStringList> shown = StaffTable(lines, head);
    // The count leaves out the title row.
    return TableDocument(u"Стаж работников на "_s + DateText(head.refDay), subtitles, shown,
        u"Всего: "_s + QString::number(shown.size() - 1));
}

QPageLayout::Orientation StaffPageOrientation(const StaffReportHead &head)
{
    return head.threshold ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QString StaffFileName(const StaffReportHead &head, const QString &extension)
{
    return u"Стаж_на_"_s + DateText(head.refDay) + extension;
}

} // namespace reports
