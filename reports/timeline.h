#pragma once

#include "store/periodList.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

class QFontMetricsF;
class QPainter;
class QTextCursor;

namespace reports {

// The picture of one employee's career on a time axis: a row for each kind
// of service with the periods flagged for it as bars, below them the runs
// the sum joins, the gaps between those runs with their length, the days
// counted twice shaded, and the reference day as a line. The geometry is
// plain data, so that the calculation window, the certificate and the tests
// draw and check the same thing.

// One period in the row of a kind it is flagged for.
struct TimelineBar {
    size_t period = 0; // index into the periods the timeline was made of
    store::Kind kind = store::Kind::TST;
    qint32 first = 0; // days drawn, both inclusive
    qint32 last = 0;
    bool counted = false; // marked for the calculation
    bool open = false; // no end yet: drawn up to the reference day
    friend bool operator==(const TimelineBar &, const TimelineBar &) = default;
};

// Days of a kind's row, both inclusive: a joined run, a gap between two runs
// or days covered by more than one counted period.
struct TimelineSpan {
    store::Kind kind = store::Kind::TST;
    qint32 first = 0;
    qint32 last = 0;
    friend bool operator==(const TimelineSpan &, const TimelineSpan &) = default;
};

struct Timeline {
    qint32 refDay = 0;
    qint32 first = 0; // the axis: 1 January of the first year shown
    qint32 last = 0; // 31 December of the last year shown
    std::vector<TimelineBar> bars; // by kind, then in the periods' order
    // Only where the sum counts the kind's periods on refDay (cut at it):
    std::vector<TimelineSpan> runs;
    std::vector<TimelineSpan> gaps;
    std::vector<TimelineSpan> overlaps;
};

// The timeline of the periods on refDay. Periods with an end before their
// begin cover no day and get no bar.
Timeline MakeTimeline(std::span<const store::PeriodRow> periods, qint32 refDay);

// "перерыв 2 мес. 14 дн." for the days of a gap, measured as the sum
// measures a period.
QString GapText(const TimelineSpan &gap);
// What a period is, for a tip over its bar: the place, the dates and the
// kinds, and whether it counts.
QString TimelinePeriodText(const store::PeriodRow &period);
// The row's name: "трудовой", "страховой", "непрерывный".
QString TimelineKindName(store::Kind kind);

// Where the timeline's parts go in a rectangle, for the painter's font.
class TimelineLayout {
public:
    TimelineLayout(const Timeline &timeline, const QRectF &area, qreal fontHeight, qreal nameWidth);
    // The layout DrawTimeline uses with a font of these metrics.
    static TimelineLayout For(const Timeline &timeline, const QRectF &area, const QFontMetricsF &metrics);

    const QRectF &plot() const { return fPlot; } // the rows, right of their names
    // The left edge of a day; the day after `last` ends the plot.
    qreal x(qint32 day) const;
    QRectF row(store::Kind kind) const;
    // The bars' band of a row and the runs' band under it.
    QRectF barRect(store::Kind kind, qint32 first, qint32 last) const;
    QRectF runRect(store::Kind kind, qint32 first, qint32 last) const;
    // The years labelled on the axis (1 January of each), spaced so that
    // labels `labelWidth` wide do not touch.
    std::vector<qint32> yearTicks(qreal labelWidth) const;
    qreal axisY() const { return fPlot.bottom(); }

private:
    qint32 fFirst, fLast;
    QRectF fPlot;
    qreal fRowHeight;
};

// The bar under a point: the shortest of those that hold it, so that a
// period nested in another can be pointed at. Its index in timeline.bars.
std::optional<size_t> TimelineBarAt(const Timeline &timeline, const TimelineLayout &layout, QPointF point);

// Draws the timeline into the rectangle with the painter's font; returns the
// layout it used.
TimelineLayout DrawTimeline(QPainter &painter, const Timeline &timeline, const QRectF &area);

// Puts the timeline as a figure at the cursor's place in its document,
// drawn by the painter whenever the document is, so that a PDF holds it as
// vector drawing. The figure is as wide as the document's page and `height`
// points high; its type is `points` high.
void InsertTimelineFigure(QTextCursor &cursor, const Timeline &timeline, qreal height, qreal points);

} // namespace reports
