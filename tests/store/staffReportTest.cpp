/*
 * Checks the staff report, which builds one StaffLine per employee with service lengths for TST,
 * STS and NST and a sick pay share. Each line has an optional day on which a threshold of years is
 * reached inside a date window. The report must leave the tables' cursors, contents and observers
 * untouched, and its texts must equal ExpItog's for each employee. The tests also cover the sick
 * pay limit below six months of insurance service, the threshold window and period kind, and
 * ReadAllPeriods against ReadPeriods, with and without the index. They end with the progress
 * callback that can stop the report and the sort keys of the length and sick pay columns.
 */
#include "support/staffFixture.h"
#include "tableFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using stafffixture::Staff;
using store::Kind;
using store::StaffLine;
using tablefixture::Day;
using tablefixture::Recorder;

namespace {

QStringList Names(const std::vector<StaffLine> &lines)
{
    QStringList names;
    for (const StaffLine &line : lines)
        names << line.name;
    return names;
}

TEST(StaffReportTest, EveryEmployeeInListOrderWithTheSummarysTexts)
{
    Staff s;
    // Cursor rows and whole packets are recorded, and recorders are attached, before the report
    // runs. This way the report is shown to leave both tables as they were and to tell their
    // observers nothing.
    const int empRow = s.dm.Emp.recNo();
    const int expRow = s.dm.Exp.recNo();
    const store::Packet emp = s.dm.Emp.toPacket();
    const store::Packet exp = s.dm.Exp.toPacket();
    Recorder empViews, expViews;
    s.dm.Emp.addObserver(&empViews);
    s.dm.Exp.addObserver(&expViews);

    const std::vector<StaffLine> lines = s.report();

    EXPECT_EQ(s.dm.Emp.recNo(), empRow);
    EXPECT_EQ(s.dm.Exp.recNo(), expRow);
    EXPECT_EQ(s.dm.Emp.fieldByName(u"LName").asString(), u"Борисов"_s);
    EXPECT_TRUE(empViews.events.isEmpty()) << empViews.events.join(u", ").toStdString();
    EXPECT_TRUE(expViews.events.isEmpty()) << expViews.events.join(u", ").toStdString();
    EXPECT_TRUE(s.dm.Emp.toPacket() == emp);
    EXPECT_TRUE(s.dm.Exp.toPacket() == exp);
    s.dm.Emp.removeObserver(&empViews);
    s.dm.Exp.removeObserver(&expViews);

    EXPECT_EQ(Names(lines),
        QStringList({ u"Антонов Олег"_s, u"Борисов"_s, u"Васильев Иван Петрович"_s, u"Григорьев Глеб"_s,
            u"Дмитриев"_s, u"Егоров"_s, u"Жуков"_s }));
    const QString zero = u"0 лет 0 месяцев 0 дней"_s;
    const struct {
        QString tst, sts, nst, sickPay;
    } expected[] = {
        { {}, {}, {}, {} }, // no period: the summary shows no figures
        { zero, zero, zero, u"60 % (не выше МРОТ)"_s },
        { u"1 год 8 месяцев 17 дней"_s, u"1 год 8 месяцев 17 дней"_s, u"1 год 8 месяцев 17 дней"_s,
            u"60 %"_s },
        { u"0 лет 3 месяца 1 день"_s, u"5 лет 2 месяца 1 день"_s, zero, u"80 %"_s },
        { zero, zero, zero, u"60 % (не выше МРОТ)"_s },
        { zero, u"8 лет 0 месяцев 0 дней"_s, zero, u"100 %"_s },
        { u"12 лет 0 месяцев 0 дней"_s, u"12 лет 0 месяцев 0 дней"_s, zero, u"100 %"_s },
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].name.toStdString());
        // order holds each line's position in the list.
        EXPECT_EQ(lines[i].order, int(i));
        EXPECT_EQ(lines[i].lengthText(Kind::TST), expected[i].tst);
        EXPECT_EQ(lines[i].lengthText(Kind::STS), expected[i].sts);
        EXPECT_EQ(lines[i].lengthText(Kind::NST), expected[i].nst);
        EXPECT_EQ(lines[i].sickPayText(), expected[i].sickPay);
        // Without a threshold no line gets a reach day.
        EXPECT_FALSE(lines[i].reachDay.has_value());
    }

    // The same texts as the summary of each employee, in the main window's way.
    for (const StaffLine &line : lines) {
        ASSERT_TRUE(s.dm.Emp.locate(u"ID", line.empId));
        // Each line's texts must equal the summary ExpItog computes for the same employee on 1
        // March 2005.
        const store::TExpItog itog = s.dm.ExpItog(Day(2005, 3, 1));
        EXPECT_EQ(line.lengthText(Kind::TST), itog.TST) << line.name.toStdString();
        EXPECT_EQ(line.lengthText(Kind::STS), itog.STS);
        EXPECT_EQ(line.lengthText(Kind::NST), itog.NST);
    }
}

// Under six months of insurance service the benefit is limited to the
// minimum wage; at six it is not. Without periods there is no share at all.
TEST(StaffReportTest, SickPayIsLimitedUnderSixMonthsOfInsuranceService)
{
    testsupport::OpenStore s;
    s.addEmployee(u"А"_s); // no period
    s.addEmployee(u"Б"_s);
    // From 3 September 2004 to 1 March 2005 is 5 months 29 days, one day short of six, so the
    // share is limited. Starting a day earlier gives exactly 6 months and the limit goes.
    s.addPeriod({ .begin = Day(2004, 9, 3), .sts = true }); // 5 months 29 days on 01.03.2005
    s.addEmployee(u"В"_s);
    s.addPeriod({ .begin = Day(2004, 9, 2), .sts = true }); // 6 months 0 days
    s.addEmployee(u"Г"_s);
    s.addPeriod({ .begin = Day(1999, 9, 2), .sts = true }); // 5 years 6 months
    const auto lines = store::StaffReport(s.dm.Emp, s.dm.Exp, Day(2005, 3, 1), std::nullopt);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 4U);
    const QString sts[]
        = { {}, u"0 лет 5 месяцев 29 дней"_s, u"0 лет 6 месяцев 0 дней"_s, u"5 лет 6 месяцев 0 дней"_s };
    // 60 % under six months is limited, 60 % at six is not, and 80 % is expected at 5 years 6
    // months.
    const QString sickPay[] = { {}, u"60 % (не выше МРОТ)"_s, u"60 %"_s, u"80 %"_s };
    for (size_t i = 0; i < lines->size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*lines)[i].lengthText(Kind::STS), sts[i]);
        EXPECT_EQ((*lines)[i].sickPayText(), sickPay[i]);
    }
    // The column orders them by what they pay, the limited share below the full one.
    for (size_t i = 0; i + 1 < lines->size(); ++i)
        EXPECT_LT(store::SickPayKey((*lines)[i].totals), store::SickPayKey((*lines)[i + 1].totals)) << i;
}

TEST(StaffReportTest, ThresholdKeepsThoseWhoReachTheYearsWithinTheWindow)
{
    // A Threshold holds the years to reach, the kind of service counted, and the first and last
    // day of the window. A line is kept only if its reach day falls inside the window.
    Staff s;
    const struct {
        const char *what;
        store::Threshold threshold;
        QStringList names;
        std::vector<qint32> days;
    } cases[] = {
        { "an open period carries into the window", { 5, Kind::STS, Day(2008, 6, 1), Day(2008, 6, 30) },
            { u"Васильев Иван Петрович"_s }, { Day(2008, 6, 14) } },
        { "the window's days count both", { 5, Kind::STS, Day(2004, 12, 30), Day(2008, 6, 14) },
            { u"Васильев Иван Петрович"_s, u"Григорьев Глеб"_s }, { Day(2008, 6, 14), Day(2004, 12, 30) } },
        { "a day past the reach is outside", { 5, Kind::STS, Day(2004, 12, 31), Day(2008, 6, 13) }, {}, {} },
        { "reached long ago", { 8, Kind::STS, Day(1900, 1, 1), Day(2005, 3, 1) }, { u"Егоров"_s, u"Жуков"_s },
            { Day(1977, 12, 30), Day(1987, 12, 30) } },
        // Григорьев's insurance service is no labour service.
        { "only the periods of the kind", { 5, Kind::TST, Day(2004, 1, 1), Day(2009, 12, 31) },
            { u"Васильев Иван Петрович"_s }, { Day(2008, 6, 14) } },
        { "nobody", { 30, Kind::NST, Day(2005, 1, 1), Day(2030, 12, 31) }, {}, {} },
        // Васильев's open period gets there, after the window.
        { "the window's end holds", { 30, Kind::NST, Day(2005, 1, 1), Day(2033, 6, 14) },
            { u"Васильев Иван Петрович"_s }, { Day(2033, 6, 14) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<StaffLine> lines = s.report(c.threshold);
        EXPECT_EQ(Names(lines), c.names);
        std::vector<qint32> days;
        for (const StaffLine &line : lines)
            days.push_back(line.reachDay.value_or(-1));
        EXPECT_EQ(days, c.days);
    }
}

TEST(StaffReportTest, ReadsEveryonesPeriodsAsTheListReadsTheCurrentOnes)
{
    Staff s;
    // ranges holds one entry per employee with periods, 6 here, while rows holds all 7 periods.
    // of(id) gives one employee's slice.
    const store::AllPeriods all = store::ReadAllPeriods(s.dm.Exp);
    EXPECT_EQ(all.ranges.size(), 6U); // Антонов has none
    EXPECT_EQ(all.rows.size(), 7U);
    for (int i = 0; i < s.dm.Emp.recordCount(); ++i) {
        s.dm.Emp.setRecNo(i);
        const qint32 id = s.dm.Emp.fieldByName(u"ID").asInteger();
        // ReadPeriods reads the current employee's periods, the list's way. It is the reference
        // each slice of ReadAllPeriods must match field by field.
        std::vector<store::PeriodRow> own = store::ReadPeriods(s.dm.Exp);
        const std::span<const store::PeriodRow> read = all.of(id);
        ASSERT_EQ(read.size(), own.size());
        for (size_t p = 0; p < own.size(); ++p) {
            const store::PeriodRow &a = read[p];
            const store::PeriodRow &b = own[p];
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.begin, b.begin);
            EXPECT_EQ(a.end, b.end);
            EXPECT_EQ(std::tuple(a.tst, a.sts, a.nst, a.chk), std::tuple(b.tst, b.sts, b.nst, b.chk));
        }
    }

    // Without the index, one employee's periods lie apart in the table; they
    // still come together, in the table's order.
    ASSERT_TRUE(s.dm.Emp.locate(u"LName", u"Васильев"_s));
    const qint32 vasilyev = s.dm.Emp.fieldByName(u"ID").asInteger();
    s.addPeriod({ .begin = Day(1990, 1, 1), .end = Day(1991, 1, 1), .tst = true });
    // An empty index name drops the index. The period just added then sits apart from Васильев's
    // other period, and his slice lists them in table order, not by date.
    s.dm.Exp.setIndexName(QString());
    const store::AllPeriods apart = store::ReadAllPeriods(s.dm.Exp);
    EXPECT_EQ(apart.rows.size(), 8U);
    const std::span<const store::PeriodRow> his = apart.of(vasilyev);
    ASSERT_EQ(his.size(), 2U);
    EXPECT_EQ(his[0].begin, Day(2003, 6, 15));
    EXPECT_EQ(his[1].begin, Day(1990, 1, 1));
    // An id with no periods gives an empty slice.
    EXPECT_TRUE(apart.of(-1).empty());
}

TEST(StaffReportTest, ProgressIsReportedAndCanStopTheReport)
{
    Staff s;
    QList<int> seen;
    // The callback gets rows done and the total. Here the total is 7 on every call, done runs from
    // 0 to 7, and returning true lets the report go on.
    auto lines = store::StaffReport(s.dm.Emp, s.dm.Exp, Day(2005, 3, 1), {}, [&](int done, int total) {
        EXPECT_EQ(total, 7);
        seen << done;
        return true;
    });
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->size(), 7U);
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), 7);
    // A callback returning false stops the report, which then gives no lines at all.
    lines = store::StaffReport(s.dm.Emp, s.dm.Exp, Day(2005, 3, 1), {}, [](int, int) { return false; });
    EXPECT_FALSE(lines.has_value());
}

TEST(StaffReportTest, LengthsOrderByTheirSizeAndNoFiguresBelowAll)
{
    using store::KindTotals;
    const auto key = [](int y, int m, int d) {
        // Builds totals with only the TST part set to y years, m months and d days.
        return store::LengthKey(KindTotals { core::Totals { y, m, d }, {}, {} }, Kind::TST);
    };
    EXPECT_LT(store::LengthKey(std::nullopt, Kind::TST), key(0, 0, 0));
    EXPECT_LT(key(0, 0, 0), key(0, 0, 1));
    // Keys compare years, then months, then days: 29 days sort below one month and 11 months 29
    // days below one year.
    EXPECT_LT(key(0, 0, 29), key(0, 1, 0));
    EXPECT_LT(key(0, 11, 29), key(1, 0, 0));
    EXPECT_LT(key(2, 0, 0), key(10, 0, 0)); // "10 лет" sorts before "2 года" as text
}

} // namespace
