#include "dialogs/Calc.h"
#include "dialogs/timelineView.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"
#include "widgets/datePicker.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::Day;

namespace {

// The calculation window draws the current employee's periods on the
// picker's day, and a click on a bar makes its period the current one.
TEST(CalcTimeline, FollowsTheDateAndAClickMakesThePeriodCurrent)
{
    testsupport::FixedToday today(QDate(2005, 3, 1));
    testsupport::OpenStore store;
    store.addEmployee(u"Иванов"_s);
    const qint32 factory = store.addPeriod({ u"Завод"_s, Day(1990, 3, 1), Day(1995, 8, 15), true, true });
    const qint32 school = store.addPeriod({ u"Школа"_s, Day(1996, 1, 1), {}, true, false, false, false });
    ASSERT_TRUE(store.dm.Exp.locate(u"ID", factory));

    TfCalc calc(store.dm);
    calc.dtpDATE->setDateTime(Day(2005, 3, 1));
    calc.prCalc();
    calc.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calc));
    TimelineView *view = calc.pbTimeline;
    EXPECT_EQ(view->timeline().refDay, Day(2005, 3, 1));
    ASSERT_EQ(view->timeline().bars.size(), 3u); // the factory in two rows, the school in one
    EXPECT_EQ(view->timeline().bars[1].period, 1u);
    EXPECT_EQ(view->timeline().bars[1].last, Day(2005, 3, 1)); // open: to the day

    calc.dtpDATE->setDateTime(Day(2010, 6, 30));
    calc.acCalc->trigger();
    EXPECT_EQ(view->timeline().refDay, Day(2010, 6, 30));
    EXPECT_EQ(view->timeline().bars[1].last, Day(2010, 6, 30));

    // The school's bar, in the labour row, half-way along it.
    const QRectF area = QRectF(view->rect()).adjusted(4, 4, -4, -4);
    const reports::TimelineLayout layout
        = reports::TimelineLayout::For(view->timeline(), area, QFontMetricsF(view->font(), view));
    const QPoint onSchool
        = layout.barRect(store::Kind::TST, Day(2000, 1, 1), Day(2000, 12, 31)).center().toPoint();
    ASSERT_NE(view->periodAt(onSchool), nullptr);
    EXPECT_EQ(view->periodAt(onSchool)->place, u"Школа"_s);
    QTest::mouseClick(view, Qt::LeftButton, {}, onSchool);
    EXPECT_EQ(store.dm.Exp.fieldByName(u"ID").asInteger(), school);
    // Outside every bar nothing moves.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(store.dm.Exp.fieldByName(u"ID").asInteger(), school);
}

} // namespace
