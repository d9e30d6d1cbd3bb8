#pragma once

#include "reports/timeline.h"

#include <QWidget>

#include <vector>

// Shows the timeline of one employee's periods as the certificate draws it;
// a tip over a bar tells the period, a click on it asks to make it current.
class TimelineView : public QWidget {
    Q_OBJECT

public:
    explicit TimelineView(QWidget *parent = nullptr);

    // The periods in hiring-date order and the reference day.
    void setPeriods(std::vector<store::PeriodRow> periods, qint32 refDay);
    const reports::Timeline &timeline() const { return fTimeline; }
    // The period whose bar is under the point, if any.
    const store::PeriodRow *periodAt(QPoint point) const;

signals:
    void periodClicked(qint32 periodId);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRectF area() const;

    std::vector<store::PeriodRow> fPeriods;
    reports::Timeline fTimeline;
};
