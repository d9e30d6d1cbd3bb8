/*
 * Builds and draws a per-kind timeline of an employee's periods. MakeTimeline collects a bar for
 * each period counting in a kind, plus the runs, gaps and overlaps the sum sees among the marked
 * periods on the reference day, and widens the axis to whole calendar years. TimelineLayout maps
 * days to x and kinds to rows inside an area. DrawTimeline paints through that layout and returns
 * it, so TimelineBarAt can hit-test with the same geometry. InsertTimelineFigure embeds a timeline
 * in a QTextDocument as an object character, and one TimelineFigures handler per document keeps
 * the timelines by index and draws them when the document is laid out.
 */
#include "reports/timeline.h"

#include "core/calendar.h"
#include "core/serviceReach.h"
#include "platform/clock.h"
#include "reports/paper.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Whether the sum counts the kind's marked periods at all on the day: a
// list whose first day is not after day 0, that spans no more than a day,
// or that reaches beyond the four-digit years counts nothing (or fails), and
// then no run is drawn as counted.
bool SumCounts(const std::vector<core::TRExp> &counted)
{
    try {
        // A length_error from the sum means it fails, which draws no run just as a zero total
        // does.
        return core::SumTotals(counted) != core::Totals {};
    } catch (const std::length_error &) {
        return false;
    }
}

// Sweeps the kind's counted intervals in begin order, merging touching or overlapping ones into
// runs, recording the gap between consecutive runs and the days covered twice. Example: [1,10],
// [5,12] and [14,20] give overlap [5,10], run [1,12], gap [13,13] and run [14,20].
void AddRunsGapsOverlaps(Timeline &t, store::Kind kind, std::vector<core::TRExp> counted)
{
    if (!SumCounts(counted))
        return;
    // Intervals that end before they begin cover no day and would break the sweep.
    std::erase_if(counted, [](const core::TRExp &p) { return p.dte < p.dtb; });
    // The sweep relies on begin order; equal begins put the shorter interval first.
    std::sort(counted.begin(), counted.end(), [](const core::TRExp &a, const core::TRExp &b) {
        return a.dtb < b.dtb || (a.dtb == b.dtb && a.dte < b.dte);
    });
    std::optional<TimelineSpan> run;
    // The minimum start means the first period never counts as an overlap.
    qint64 coveredTo = std::numeric_limits<qint64>::min(); // the last day any period so far covers
    for (const core::TRExp &p : counted) {
        if (p.dtb <= coveredTo) {
            // Days this period shares with an earlier one: counted once.
            const qint32 last = qint32(std::min<qint64>(p.dte, coveredTo));
            // Overlaps of all kinds share one vector, so only the last entry of this same kind may
            // grow; it grows when the new overlap touches or meets it.
            if (!t.overlaps.empty() && t.overlaps.back().kind == kind
                && qint64(t.overlaps.back().last) + 1 >= p.dtb)
                t.overlaps.back().last = std::max(t.overlaps.back().last, last);
            else
                t.overlaps.push_back({ kind, p.dtb, last });
        }
        // Touching periods join as overlapping ones do.
        if (run && qint64(p.dtb) <= qint64(run->last) + 1) {
            // qint64 keeps last + 1 from overflowing at the largest day; a begin exactly one day
            // after the run joins it.
            run->last = std::max(run->last, p.dte);
        } else {
            if (run) {
                t.runs.push_back(*run);
                // The gap spans from the day after the run to the day before the next begins.
                t.gaps.push_back({ kind, run->last + 1, p.dtb - 1 });
            }
            run = TimelineSpan { kind, p.dtb, p.dte };
        }
        coveredTo = std::max<qint64>(coveredTo, p.dte);
    }
    if (run)
        t.runs.push_back(*run);
}

qint32 FirstOfYear(int year)
{
    // The day number of 1 January of the year.
    return platform::DayFromDate(QDate(year, 1, 1));
}

QColor KindColour(store::Kind kind)
{
    // Indexed by kind value; bars, overlaps and runs of a kind share this colour.
    static const QColor colours[]
        = { QColor(0x1e, 0x6f, 0xd9), QColor(0x2e, 0x7d, 0x32), QColor(0xd8, 0x6a, 0x00) };
    return colours[size_t(kind)];
}

// Also used for the reference day's line and date.
const QColor kGapColour(0xc0, 0x00, 0x00);

} // namespace

// Kinds form the outer loop, so bars are grouped by kind, and each bar keeps its period's index
// for hit-testing callers.
Timeline MakeTimeline(std::span<const store::PeriodRow> periods, qint32 refDay)
{
    Timeline t;
    t.refDay = refDay;
    qint32 lo = refDay;
    qint32 hi = refDay;
    for (const store::Kind kind : store::kKinds) {
        for (size_t i = 0; i < periods.size(); ++i) {
            const store::PeriodRow &p = periods[i];
            if (!p.countsIn(kind))
                continue;
            const core::TRExp interval = p.interval();
            const bool open = !p.end;
            // An open period runs to refDay, or only to its own begin when it starts after refDay;
            // a closed period whose end precedes its begin is skipped.
            const qint32 last = open ? std::max(interval.dtb, refDay) : interval.dte;
            if (last < interval.dtb)
                continue;
            t.bars.push_back({ i, kind, interval.dtb, last, p.chk, open });
            // lo and hi start at refDay, so the axis always includes the reference day.
            lo = std::min(lo, interval.dtb);
            hi = std::max(hi, last);
        }
        // Runs and gaps come from the marked intervals as core::OnDay gives them for refDay, which
        // need not match the bars' extents.
        AddRunsGapsOverlaps(t, kind, core::OnDay(store::MarkedIntervals(periods, kind), refDay));
    }
    // The axis runs from 1 January of lo's year to 31 December of hi's year, the day before the
    // next 1 January.
    t.first = FirstOfYear(platform::DateFromDay(lo).year());
    t.last = FirstOfYear(platform::DateFromDay(hi).year() + 1) - 1;
    return t;
}

QString GapText(const TimelineSpan &gap)
{
    // As the sum measures a run: the calendar difference plus one day, a
    // month of 30 days, a year of 12 months.
    const qint64 units = qint64(core::DayCount360(gap.last)) - core::DayCount360(gap.first) + 1;
    // Example: 400 units give 1 year (400 / 360), 1 month (40 / 30) and 10 days (400 % 30).
    const qint64 years = units / 360;
    const qint64 months = units % 360 / 30;
    const qint64 days = units % 30;
    QStringList parts;
    if (years > 0)
        parts << QString::number(years) + u' '
                + QString::fromUtf8(core::WordForm(std::int32_t(years), "г.", "г.", "л."));
    if (months > 0)
        parts << QString::number(months) + u" мес."_s;
    // Days are shown when zero only if nothing else is, so the text is never empty.
    if (days > 0 || parts.isEmpty())
        parts << QString::number(days) + u" дн."_s;
    return u"перерыв "_s + parts.join(u' ');
}

QString TimelineKindName(store::Kind kind)
{
    static const QString names[] = { u"трудовой"_s, u"страховой"_s, u"непрерывный"_s };
    return names[size_t(kind)];
}

QString TimelinePeriodText(const store::PeriodRow &period)
{
    QStringList lines;
    // Each element is one line of the period's description.
    lines << (period.place.trimmed().isEmpty() ? u"(место работы не указано)"_s : period.place.trimmed());
    const QString begin = period.begin ? DateText(*period.begin) : u"(дата приёма не указана)"_s;
    lines << (period.end ? begin + u" — "_s + DateText(*period.end)
                         : u"с "_s + begin + u" по настоящее время"_s);
    QStringList kinds;
    for (const store::Kind kind : store::kKinds) {
        if (period.countsIn(kind))
            kinds << TimelineKindName(kind);
    }
    // A period counted in no kind says so rather than showing an empty list.
    lines << (kinds.isEmpty() ? u"ни в одном виде стажа"_s : u"стаж: "_s + kinds.join(u", "_s));
    if (!period.chk)
        lines << u"не отмечен для расчёта"_s;
    return lines.join(u'\n');
}

// fLast is kept no earlier than fFirst, so x() never divides by zero or a negative span.
TimelineLayout::TimelineLayout(
    const Timeline &timeline, const QRectF &area, qreal fontHeight, qreal nameWidth)
    : fFirst(timeline.first)
    , fLast(std::max(timeline.last, timeline.first))
{
    // The reference day's date above the rows, the years below them.
    const qreal top = area.top() + fontHeight + 3;
    const qreal bottom = area.bottom() - fontHeight - 5;
    const qreal left = area.left() + nameWidth + fontHeight / 2;
    // The plot is at least 1 unit wide and 3 high, however small the area.
    fPlot = QRectF(left, top, std::max<qreal>(1, area.right() - left - fontHeight / 2),
        std::max<qreal>(3, bottom - top));
    // Three equal rows, one per kind in kKinds.
    fRowHeight = fPlot.height() / qreal(std::size(store::kKinds));
}

TimelineLayout TimelineLayout::For(const Timeline &timeline, const QRectF &area, const QFontMetricsF &metrics)
{
    qreal nameWidth = 0;
    // The name column is as wide as the widest kind name.
    for (const store::Kind kind : store::kKinds)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(TimelineKindName(kind)));
    return TimelineLayout(timeline, area, metrics.height(), nameWidth);
}

qreal TimelineLayout::x(qint32 day) const
{
    // Linear map: fFirst lands on the left edge and fLast + 1 on the right, so a day occupies
    // [x(d), x(d+1)); qint64 keeps the day difference from overflowing.
    return fPlot.left() + qreal(qint64(day) - fFirst) * fPlot.width() / qreal(qint64(fLast) + 1 - fFirst);
}

QRectF TimelineLayout::row(store::Kind kind) const
{
    // The kind's numeric value picks the row, top to bottom.
    return QRectF(fPlot.left(), fPlot.top() + fRowHeight * qreal(kind), fPlot.width(), fRowHeight);
}

namespace {

// At least two units wide, so that a day or a week on a long axis still shows.
QRectF Band(qreal left, qreal right, qreal top, qreal height)
{
    const qreal width = std::max<qreal>(right - left, 2);
    return QRectF(left, top, width, height);
}

} // namespace

QRectF TimelineLayout::barRect(store::Kind kind, qint32 first, qint32 last) const
{
    const QRectF r = row(kind);
    // Bars take 10–46 % of the row's height, above the run band at 50–63 %; x(last + 1) covers the
    // last day whole.
    return Band(x(first), x(last + 1), r.top() + r.height() * 0.10, r.height() * 0.36);
}

QRectF TimelineLayout::runRect(store::Kind kind, qint32 first, qint32 last) const
{
    const QRectF r = row(kind);
    return Band(x(first), x(last + 1), r.top() + r.height() * 0.50, r.height() * 0.13);
}

std::vector<qint32> TimelineLayout::yearTicks(qreal labelWidth) const
{
    // endYear is the year after fLast, whose 1 January is the plot's right edge when fLast is 31
    // December.
    const int firstYear = platform::DateFromDay(fFirst).year();
    const int endYear = platform::DateFromDay(fLast).year() + 1;
    const qreal perYear = fPlot.width() / std::max(1, endYear - firstYear);
    int step = 1;
    // Picks the first step whose span is at least 1.4 label widths; if none is, 5000 stays.
    // Example: 10 units per year and a 30-unit label need 42, so the step is 5.
    for (const int s : { 1, 2, 5, 10, 20, 25, 50, 100, 200, 500, 1000, 2000, 5000 }) {
        step = s;
        if (perYear * s >= labelWidth * 1.4)
            break;
    }
    std::vector<qint32> ticks;
    for (int year = firstYear; year <= endYear; ++year) {
        // Ticks fall on years divisible by the step; year 0 is skipped.
        if (year % step == 0 && year != 0)
            ticks.push_back(FirstOfYear(year));
    }
    return ticks;
}

std::optional<size_t> TimelineBarAt(const Timeline &timeline, const TimelineLayout &layout, QPointF point)
{
    std::optional<size_t> found;
    for (size_t i = 0; i < timeline.bars.size(); ++i) {
        const TimelineBar &bar = timeline.bars[i];
        if (!layout.barRect(bar.kind, bar.first, bar.last).contains(point))
            continue;
        // The shortest bar containing the point wins, so a short period drawn over a long one can
        // still be picked; ties keep the earlier bar.
        if (!found
            || qint64(bar.last) - bar.first
                < qint64(timeline.bars[*found].last) - timeline.bars[*found].first)
            found = i;
    }
    return found;
}

TimelineLayout DrawTimeline(QPainter &painter, const Timeline &t, const QRectF &area)
{
    // save and restore leave the caller's painter state unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const TimelineLayout layout = TimelineLayout::For(t, area, metrics);
    // Recovers the name column's width from the plot's left edge, which For placed at area.left +
    // nameWidth + height / 2.
    const qreal nameWidth = layout.plot().left() - area.left() - metrics.height() / 2;
    const QRectF plot = layout.plot();
    // Line width scales with the font's height, but never below 0.5.
    const qreal line = std::max<qreal>(0.5, metrics.height() / 14);
    const QColor grey(0x80, 0x80, 0x80);

    // The rows, their names and the years.
    for (const store::Kind kind : store::kKinds) {
        const QRectF row = layout.row(kind);
        if (kind == store::Kind::STS)
            painter.fillRect(row, QColor(0xf3, 0xf3, 0xf3));
        painter.setPen(Qt::black);
        // The name sits beside the bar band, in the upper 56 % of the row.
        painter.drawText(QRectF(area.left(), row.top(), nameWidth, row.height() * 0.56),
            Qt::AlignRight | Qt::AlignVCenter, TimelineKindName(kind));
    }
    const qreal yearWidth = metrics.horizontalAdvance(u"8888"_s);
    for (const qint32 tick : layout.yearTicks(yearWidth)) {
        const qreal x = layout.x(tick);
        painter.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), line));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom() + metrics.height() / 4));
        painter.setPen(Qt::black);
        const QString year = QString::number(platform::DateFromDay(tick).year());
        const qreal width = metrics.horizontalAdvance(year);
        // Year labels are clamped so they stay inside the area at both ends.
        const qreal left = std::clamp(x - width / 2, area.left(), area.right() - width);
        painter.drawText(QPointF(left, plot.bottom() + 3 + metrics.ascent()), year);
    }
    painter.setPen(QPen(Qt::black, line));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    // The periods: counted ones in their kind's colour, the others grey and
    // hatched; an open one ends in an arrow at the reference day.
    for (const TimelineBar &bar : t.bars) {
        const QRectF r = layout.barRect(bar.kind, bar.first, bar.last);
        const QColor colour = KindColour(bar.kind);
        if (bar.counted) {
            QColor fill = colour;
            fill.setAlpha(90);
            painter.setPen(QPen(colour.darker(120), line));
            painter.setBrush(fill);
        } else {
            painter.setPen(QPen(grey, line, Qt::DashLine));
            painter.setBrush(QColor(0xe4, 0xe4, 0xe4));
            // A brush carries one pattern, so the grey fill is painted first and the hatch over it
            // by the drawRect below.
            painter.drawRect(r);
            painter.setBrush(QBrush(grey, Qt::BDiagPattern));
        }
        painter.drawRect(r);
        if (bar.open) {
            const qreal h = r.height();
            QPainterPath arrow;
            arrow.moveTo(r.right(), r.top() - h * 0.2);
            arrow.lineTo(r.right() + h * 0.45, r.center().y());
            arrow.lineTo(r.right(), r.bottom() + h * 0.2);
            arrow.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(bar.counted ? colour : grey);
            painter.drawPath(arrow);
        }
    }
    // Days counted once though two periods cover them.
    for (const TimelineSpan &o : t.overlaps) {
        const QRectF r = layout.barRect(o.kind, o.first, o.last);
        QColor shade = KindColour(o.kind).darker(160);
        shade.setAlpha(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRect(r);
        // Same two-pass fill as uncounted bars: tint, then cross-hatch.
        painter.setBrush(QBrush(Qt::black, Qt::DiagCrossPattern));
        painter.drawRect(r);
    }
    // The runs the sum counts, and the breaks between them.
    for (const TimelineSpan &run : t.runs)
        painter.fillRect(layout.runRect(run.kind, run.first, run.last), KindColour(run.kind).darker(130));
    for (const TimelineSpan &gap : t.gaps) {
        const QRectF r = layout.runRect(gap.kind, gap.first, gap.last);
        const qreal y = r.center().y();
        painter.setPen(QPen(kGapColour, line));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
        painter.drawLine(QPointF(r.right(), r.top()), QPointF(r.right(), r.bottom()));
        const QString text = GapText(gap);
        const qreal width = metrics.horizontalAdvance(text);
        // The inner max keeps the clamp's bounds ordered when the text is wider than the plot.
        const qreal left = std::clamp(
            r.center().x() - width / 2, plot.left(), std::max(plot.left(), plot.right() - width));
        painter.drawText(QPointF(left, r.bottom() + 1 + metrics.ascent()), text);
    }

    // The reference day, to whose end the open periods run.
    const qreal refX = layout.x(t.refDay + 1);
    painter.setPen(QPen(kGapColour, line * 1.5, Qt::DashLine));
    painter.drawLine(QPointF(refX, plot.top() - 1), QPointF(refX, plot.bottom()));
    const QString refText = DateText(t.refDay);
    const qreal refWidth = metrics.horizontalAdvance(refText);
    painter.setPen(kGapColour);
    painter.drawText(QPointF(std::clamp(refX - refWidth / 2, area.left(), area.right() - refWidth),
                         area.top() + metrics.ascent()),
        refText);
    painter.restore();
    return layout;
}

namespace {

// Object type and property ids are taken from Qt's user ranges, offset by 7.
constexpr int kTimelineObject = QTextFormat::UserObject + 7;
constexpr int kTimelineIndex = QTextFormat::UserProperty + 7;

// Draws the timelines of a document where its layout puts them.
class TimelineFigures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    // Indexed by the kTimelineIndex property of each object character.
    std::vector<std::pair<Timeline, qreal>> figures; // the timeline and the type's points

    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        // The page width is used when set to a positive value below 1e6; otherwise the text width,
        // or 480 when neither is set.
        const qreal width = doc->pageSize().width() > 0 && doc->pageSize().width() < 1e6
            ? doc->pageSize().width()
            : doc->textWidth() > 0 ? doc->textWidth()
                                   : 480;
        // The height is the ImageHeight that InsertTimelineFigure stored in the format.
        return QSizeF(width - 2 * doc->documentMargin() - 1, format.doubleProperty(QTextFormat::ImageHeight));
    }

    void drawObject(
        QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        const size_t index = size_t(format.intProperty(kTimelineIndex));
        // An index outside the list draws nothing.
        if (index >= figures.size())
            return;
        painter->save();
        // The document's units are points; the painter's device has a
        // resolution of its own and is scaled to points.
        QFont font = PaperFont(figures[index].second);
        // Scales the size by 72 over the device's DPI so the type shows at the stored points on
        // the point-scaled painter; qMax guards a zero DPI.
        font.setPointSizeF(figures[index].second * 72 / qMax(1, painter->device()->logicalDpiY()));
        painter->setFont(font);
        DrawTimeline(*painter, figures[index].first, rect);
        painter->restore();
    }
};

} // namespace

void InsertTimelineFigure(QTextCursor &cursor, const Timeline &timeline, qreal height, qreal points)
{
    QTextDocument *doc = cursor.document();
    // One handler per document, kept as its direct child; it is created and registered only on the
    // first figure.
    auto *figures = doc->findChild<TimelineFigures *>(QString(), Qt::FindDirectChildrenOnly);
    if (!figures) {
        figures = new TimelineFigures(doc);
        doc->documentLayout()->registerHandler(kTimelineObject, figures);
    }
    QTextCharFormat format;
    format.setObjectType(kTimelineObject);
    // The size before emplace_back is the new figure's index.
    format.setProperty(kTimelineIndex, int(figures->figures.size()));
    format.setProperty(QTextFormat::ImageHeight, height);
    figures->figures.emplace_back(timeline, points);
    // The object replacement character carries the format that routes drawing to the handler.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

} // namespace reports

#include "timeline.moc"
