/*
 * Draws one employee's periods as a timeline on a white widget and lets the user point at them.
 * setPeriods keeps the rows and builds the timeline from them. Painting, tips and clicks all work
 * from that pair. Hit testing rebuilds the layout from the same inset area and font the painting
 * uses, so the bar found under a point is the one drawn there.
 */
#include "dialogs/timelineView.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using namespace Qt::StringLiterals;

TimelineView::TimelineView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(u"Периоды на шкале времени"_s);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
}

void TimelineView::setPeriods(std::vector<store::PeriodRow> periods, qint32 refDay)
{
    // The rows are stored before the timeline is built, because its bars refer to them by index
    // and periodAt looks them up in fPeriods.
    fPeriods = std::move(periods);
    fTimeline = reports::MakeTimeline(fPeriods, refDay);
    update();
}

QRectF TimelineView::area() const
{
    // A 4-pixel inset on every side, shared by painting and hit testing.
    return QRectF(rect()).adjusted(4, 4, -4, -4);
}

const store::PeriodRow *TimelineView::periodAt(QPoint point) const
{
    const reports::TimelineLayout layout
        = reports::TimelineLayout::For(fTimeline, area(), QFontMetricsF(font(), this));
    const std::optional<size_t> bar = reports::TimelineBarAt(fTimeline, layout, point);
    return bar ? &fPeriods[fTimeline.bars[*bar].period] : nullptr;
}

bool TimelineView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const store::PeriodRow *period = periodAt(help->pos()))
            QToolTip::showText(help->globalPos(), reports::TimelinePeriodText(*period), this);
        else
            QToolTip::hideText();
        // The event is taken whether or not a bar is hit, so a stale tip is hidden rather than
        // passed on.
        return true;
    }
    return QWidget::event(event);
}

void TimelineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The painter's font must match the metrics periodAt measures with, or hits drift from the
    // drawn bars.
    painter.setFont(font());
    reports::DrawTimeline(painter, fTimeline, area());
}

void TimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (const store::PeriodRow *period = periodAt(event->position().toPoint())) {
            emit periodClicked(period->id);
            // Only presses off the bars reach the base handler.
            return;
        }
    }
    QWidget::mousePressEvent(event);
}
