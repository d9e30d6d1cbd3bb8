/*
 * Turns a list of coming service-length thresholds into a table whose first row holds the column
 * titles. That table is then given out either as CSV bytes or as a printable document. The
 * document's subtitle shows the date window and its footer shows the count.
 */
#include "reports/comingEvents.h"

#include "platform/csv.h"
#include "reports/paper.h"
#include "reports/staffReport.h"
#include "reports/timeline.h"

#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace reports {

QString ThresholdText(const store::ServiceThreshold &threshold)
{
    return YearsText(threshold.years) + u' ' + StaffKindName(threshold.kind);
}

QString ThresholdMeaningText(const store::ServiceThreshold &threshold)
{
    const QString meaning = threshold.meaning.trimmed();
    // Example: a meaning of "  пособие " gives the threshold text, then ": ", then "пособие"; a
    // blank meaning gives the threshold text alone.
    return meaning.isEmpty() ? ThresholdText(threshold) : ThresholdText(threshold) + u": "_s + meaning;
}

QStringList EventTitles()
{
    return { u"Дата"_s, u"Работник"_s, u"Вид стажа"_s, u"Порог"_s, u"Что это значит"_s };
}

QList<QStringList> EventsTable(const std::vector<store::ComingEvent> &events)
{
    QList<QStringList> table;
    // One row for each event plus the titles row.
    table.reserve(qsizetype(events.size()) + 1);
    table << EventTitles();
    for (const store::ComingEvent &e : events) {
        // Five cells in the order of EventTitles; the years appear both in their own column and
        // inside the meaning text.
        table << QStringList { DateText(e.day), e.name, TimelineKindName(e.threshold.kind),
            YearsText(e.threshold.years), ThresholdMeaningText(e.threshold) };
    }
    return table;
}

QByteArray EventsCsv(const std::vector<store::ComingEvent> &events)
{
    return platform::CsvBytes(EventsTable(events));
}

std::unique_ptr<QTextDocument> EventsDocument(
    const std::vector<store::ComingEvent> &events, const store::EventWindow &window)
{
    return TableDocument(u"Ближайшие события"_s,
        { u"пороги стажа, которые наступают с "_s + DateText(window.from) + u" по "_s + DateText(window.to) },
        EventsTable(events), u"Всего: "_s + QString::number(events.size()));
}

QString EventsFileName(const store::EventWindow &window, const QString &extension)
{
    // Both dates are in DateText's dd.MM.yyyy form, and the extension is appended as given, with
    // no dot added.
    return u"События_"_s + DateText(window.from) + u'-' + DateText(window.to) + extension;
}

} // namespace reports
