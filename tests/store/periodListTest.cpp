/*
 * Tests reading one employee's periods from an open store, and the totals computed from those
 * rows. ReadPeriods must return the rows in the list's order without moving either table's cursor
 * or notifying observers. TotalsOnDay passed through ItogOf must match the store's own ExpItog
 * summary on every day tried, and PeriodLength measures one row alone, giving no value beyond
 * four-digit years.
 */
#include "tableFixture.h"

#include "core/serviceReach.h"
#include "platform/clock.h"
#include "store/periodList.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tablefixture;
using store::PeriodRow;

namespace {

// A period with only its dates set; end defaults to none, so the period is open, and the flags
// keep their defaults.
PeriodRow Row(std::optional<qint32> begin, std::optional<qint32> end = std::nullopt)
{
    PeriodRow row;
    row.begin = begin;
    row.end = end;
    return row;
}

TEST(PeriodListTest, ReadsThePeriodsInHiringOrderWithoutMovingOrNotifying)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addPeriod({ .begin = Day(1990, 1, 1), .tst = true });
    s.addEmployee(u"Волков"_s);
    s.addPeriod(
        { .place = u"Б"_s, .begin = Day(2001, 2, 3), .end = Day(2002, 4, 5), .tst = true, .sts = true });
    s.addPeriod({ .place = u"А"_s, .begin = Day(1995, 8, 16), .nst = true, .chk = std::nullopt });
    s.addPeriod({ .place = u"В"_s, .end = Day(1999, 1, 1), .chk = false });
    // The cursor is set to a known row and the observers are attached only now, so any move or
    // notification made by ReadPeriods itself would show.
    s.dm.Exp.setRecNo(1);
    const int empRow = s.dm.Emp.recNo();
    Recorder empViews, expViews;
    s.dm.Emp.addObserver(&empViews);
    s.dm.Exp.addObserver(&expViews);

    const std::vector<PeriodRow> rows = store::ReadPeriods(s.dm.Exp);

    EXPECT_EQ(s.dm.Exp.recNo(), 1);
    EXPECT_EQ(s.dm.Emp.recNo(), empRow);
    EXPECT_TRUE(expViews.events.isEmpty()) << expViews.events.join(u", ").toStdString();
    EXPECT_TRUE(empViews.events.isEmpty());
    s.dm.Emp.removeObserver(&empViews);
    s.dm.Exp.removeObserver(&expViews);

    // The period without a begin date sorts first, as the list shows it.
    ASSERT_EQ(rows.size(), 3U);
    // Only the three periods added after the second employee come back, sorted by begin date with
    // the missing date first.
    EXPECT_EQ(rows[0].place, u"В"_s);
    EXPECT_FALSE(rows[0].begin.has_value());
    EXPECT_EQ(rows[0].end, Day(1999, 1, 1));
    EXPECT_FALSE(rows[0].chk);
    EXPECT_FALSE(rows[0].tst || rows[0].sts || rows[0].nst);
    EXPECT_EQ(rows[1].place, u"А"_s);
    EXPECT_EQ(rows[1].begin, Day(1995, 8, 16));
    EXPECT_FALSE(rows[1].end.has_value());
    EXPECT_FALSE(rows[1].chk); // never marked
    EXPECT_TRUE(rows[1].nst && !rows[1].tst && !rows[1].sts);
    EXPECT_EQ(rows[2].place, u"Б"_s);
    EXPECT_EQ(rows[2].end, Day(2002, 4, 5));
    EXPECT_TRUE(rows[2].chk && rows[2].tst && rows[2].sts && !rows[2].nst);
    EXPECT_NE(rows[1].id, rows[2].id);

    // A missing begin maps to 0 in the interval, and a missing end maps to core::OpenEnd.
    EXPECT_EQ(rows[0].interval().dtb, 0);
    EXPECT_EQ(rows[1].interval().dte, core::OpenEnd);
}

// The totals from the rows are the summary's, whatever the day, including
// the day on which the calculation fails.
TEST(PeriodListTest, TotalsFromTheRowsAreThoseOfTheSummary)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    s.addPeriod({ .begin = Day(1990, 3, 1), .end = Day(1995, 8, 15), .tst = true, .sts = true });
    s.addPeriod({ .begin = Day(1995, 8, 16), .tst = true, .nst = true });
    s.addPeriod({ .begin = Day(1993, 1, 1), .end = Day(1994, 12, 31), .sts = true, .chk = false });
    s.addPeriod({ .begin = Day(2004, 5, 1), .end = Day(2010, 1, 31), .sts = true, .nst = true });
    const std::vector<PeriodRow> rows = store::ReadPeriods(s.dm.Exp);
    // Adding to 0.0 makes every element a double; the last day lies past year 9999.
    for (const double day : { 0.0 + Day(1990, 3, 1), 0.0 + Day(1993, 6, 30), 0.0 + Day(2005, 3, 1),
             0.0 + Day(2012, 2, 29), Day(9999, 12, 31) + 1000.0 }) {
        SCOPED_TRACE(day);
        const store::TExpItog expected = s.dm.ExpItog(day);
        const store::TExpItog got = store::ItogOf(store::TotalsOnDay(rows, platform::WholeDay(day)));
        EXPECT_EQ(got.TST, expected.TST);
        EXPECT_EQ(got.STS, expected.STS);
        EXPECT_EQ(got.NST, expected.NST);
    }
    // One day's STS total is also checked against the text the summary shows.
    EXPECT_EQ(store::ItogOf(store::TotalsOnDay(rows, Day(2005, 3, 1))).STS, u"6 лет 3 месяца 16 дней"_s);
}

TEST(PeriodListTest, LengthOfOnePeriodAloneOnTheDay)
{
    const qint32 ref = Day(2005, 3, 1);
    // Each case pairs a row with its expected length on the reference day, or with no value where
    // the day is out of range.
    const struct {
        const char *what;
        PeriodRow row;
        std::optional<core::Totals> length;
    } cases[] = {
        { "closed before the day", Row(Day(1990, 3, 1), Day(1995, 8, 15)), core::Totals { 5, 5, 15 } },
        { "open: runs to the day", Row(Day(1995, 8, 16)), core::Totals { 9, 6, 16 } },
        { "ends after the day", Row(Day(2004, 3, 1), Day(2009, 1, 1)), core::Totals { 1, 0, 1 } },
        { "begins after the day", Row(Day(2006, 1, 1)), core::Totals { 0, 0, 0 } },
        { "a single day counts nothing", Row(ref - 10, ref - 10), core::Totals { 0, 0, 0 } },
        { "no begin date counts nothing", Row(std::nullopt, Day(2000, 1, 1)), core::Totals { 0, 0, 0 } },
        { "unmarked and of no kind still measured", Row(Day(2004, 3, 1), Day(2004, 3, 31)),
            core::Totals { 0, 1, 1 } },
        { "beyond the four-digit years", Row(Day(2004, 3, 1)), std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases with a length are measured on the reference day; the one without uses a day past
        // year 9999, where PeriodLength has no result.
        const qint32 day = c.length ? ref : Day(9999, 12, 31) + 1000;
        EXPECT_EQ(store::PeriodLength(c.row, day), c.length);
    }
}

} // namespace
