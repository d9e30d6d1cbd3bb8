#pragma once

#include "store/comingEvents.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTextDocument;

namespace reports {

// "5 лет страхового стажа"
QString ThresholdText(const store::ServiceThreshold &threshold);
// The threshold and what it means: "5 лет страхового стажа: пособие по
// болезни 60 % → 80 %"; the threshold alone when it has no meaning.
QString ThresholdMeaningText(const store::ServiceThreshold &threshold);

// The columns of the coming thresholds: the date, the employee, the kind of
// service, the threshold's years and what it means.
QStringList EventTitles();
// The titles, then a row for each event, in the events' order.
QList<QStringList> EventsTable(const std::vector<store::ComingEvent> &events);
// That table as a CSV file for spreadsheets, by the staff report's rules.
QByteArray EventsCsv(const std::vector<store::ComingEvent> &events);
// The printout: the days looked at above the table, the count below.
std::unique_ptr<QTextDocument> EventsDocument(
    const std::vector<store::ComingEvent> &events, const store::EventWindow &window);
// The meaning column is wide: the table is printed across the page.
inline constexpr QPageLayout::Orientation kEventsOrientation = QPageLayout::Landscape;
// "События_ДД.ММ.ГГГГ-ДД.ММ.ГГГГ" with the extension.
QString EventsFileName(const store::EventWindow &window, const QString &extension);

} // namespace reports
