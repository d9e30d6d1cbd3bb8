/*
 * Exercises the Tdm data module that links employees and periods: the calculated FIO and flag-text
 * fields, EmpDel, the after-scroll hook set by setOutItog, ExpItog's three service totals on a
 * reference day, the pOutItog summary written to a TextPane, and the word-form helpers. Tests
 * drive it through OpenStore's Emp and Exp tables, read change logs with LogKinds and catch pane
 * output with Pane. Several check that the summary leaves the period list's position and observers
 * untouched. One compares ExpItog with the separate ReadPeriods, TotalsOnDay and ItogOf reading on
 * a reloaded store.
 */
#include "tableFixture.h"

#include "platform/locale.h"
#include "store/periodList.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tablefixture;
using store::Table;
using store::TExpItog;

namespace {

// A summary pane that keeps its lines.
struct Pane : store::TextPane {
    // Starts with a line, so the tests show that pOutItog clears the pane before writing.
    QStringList lines { u"typed by the user"_s };
    void clear() override { lines.clear(); }
    void addLine(const QString &line) override { lines << line; }
};

// The text for a zero total, as opposed to the empty text of no result.
const QString kZero = u"0 лет 0 месяцев 0 дней"_s;

std::vector<quint32> LogKinds(const Table &t)
{
    std::vector<quint32> kinds;
    // Only the kinds, so a test can count inserts and deletes without knowing row numbers.
    for (const store::ChangeLogEntry &e : t.toPacket().changeLog)
        kinds.push_back(e.kind);
    return kinds;
}

// ---------------------------------------------------------------------------
// Display fields

TEST(TdmCalcFieldsTest, ShortNameTakesTheInitialsOfTheNonBlankParts)
{
    struct Case {
        const char *name;
        QString last;
        std::optional<QString> first, middle;
        QString fio;
    };
    // The initial is the first character of a part as given: a leading blank, a no-break space or
    // a tab becomes the initial. Only parts that are empty or all ordinary blanks are skipped. In
    // the last case 49 letters plus " П." is 52 characters; cut to 50, the trailing blank is then
    // trimmed.
    const Case cases[] = {
        { "all parts", u"Иванов"_s, u"Пётр"_s, u"Сергеевич"_s, u"Иванов П. С."_s },
        { "no patronymic", u"Иванов"_s, u"Пётр"_s, std::nullopt, u"Иванов П."_s },
        { "surname only", u"Иванов"_s, std::nullopt, std::nullopt, u"Иванов"_s },
        { "empty first name", u"Иванов"_s, QString(), u"Сергеевич"_s, u"Иванов С."_s },
        { "first name of blanks", u"Иванов"_s, u"   "_s, std::nullopt, u"Иванов"_s },
        { "leading blank is the initial", u"Иванов"_s, u" Пётр"_s, std::nullopt, u"Иванов  ."_s },
        { "no-break space is no blank", u"Иванов"_s, u"\u00A0"_s, std::nullopt, u"Иванов \u00A0."_s },
        { "tab before the patronymic", u"Иванов"_s, u"Пётр"_s, u"\tС"_s, u"Иванов П. \t."_s },
        { "cut to fifty, then the trailing blank", QString(49, u'Ж'), u"Пётр"_s, std::nullopt,
            QString(49, u'Ж') },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenStore s;
        s.addEmployee(c.last, c.first, c.middle);
        EXPECT_EQ(s.dm.Emp.fieldByName(u"FIO").asString(), c.fio);
    }
}

TEST(TdmCalcFieldsTest, FlagTextsSayDaOnlyForTrueAndTheCheckColumnStaysEmpty)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    s.dm.Exp.insert();
    s.dm.Exp.fieldByName(u"TST").setAsBoolean(true);
    s.dm.Exp.fieldByName(u"NST").setAsBoolean(false); // STS stays null
    s.dm.Exp.fieldByName(u"CHK").setAsBoolean(true);
    s.dm.Exp.post();
    EXPECT_EQ(s.dm.Exp.fieldByName(u"CTST").asString(), u"Да"_s);
    // Both false and null give empty text; only true gives Да.
    EXPECT_EQ(s.dm.Exp.fieldByName(u"CNST").asString(), QString());
    EXPECT_EQ(s.dm.Exp.fieldByName(u"CSTS").asString(), QString());
    // CCHK stays null even when CHK is true.
    EXPECT_TRUE(s.dm.Exp.fieldByName(u"CCHK").isNull());
    s.dm.Exp.edit();
    s.dm.Exp.fieldByName(u"TST").clear();
    s.dm.Exp.fieldByName(u"STS").setAsBoolean(true);
    s.dm.Exp.post();
    EXPECT_EQ(s.dm.Exp.fieldByName(u"CTST").asString(), QString());
    EXPECT_EQ(s.dm.Exp.fieldByName(u"CSTS").asString(), u"Да"_s);
}

// ---------------------------------------------------------------------------
// Deleting an employee and the after-scroll callback

TEST(TdmEmpDelTest, DeletesTheEmployeeWithExactlyItsPeriods)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addPeriod({ .begin = Day(2000, 1, 1) });
    s.addPeriod({ .begin = Day(2001, 1, 1) });
    s.addEmployee(u"Волков"_s);
    s.addPeriod({ .place = u"Волкова"_s, .begin = Day(2002, 1, 1) });
    s.addEmployee(u"Гусев"_s); // no periods
    ASSERT_TRUE(s.dm.Emp.locate(u"LName", u"Белов"_s));

    s.dm.EmpDel();
    EXPECT_EQ(Column(s.dm.Emp, u"LName"), (QStringList { u"Волков"_s, u"Гусев"_s }));
    EXPECT_EQ(Column(s.dm.Exp, u"PLACE"), QStringList { u"Волкова"_s }); // the next employee's
    // Three period inserts, then exactly two deletes: Белов's two periods.
    EXPECT_EQ(LogKinds(s.dm.Exp), (std::vector<quint32> { 4, 4, 4, 2, 2 }));

    ASSERT_TRUE(s.dm.Emp.locate(u"LName", u"Гусев"_s));
    s.dm.EmpDel();
    EXPECT_EQ(Column(s.dm.Emp, u"LName"), QStringList { u"Волков"_s });
    // Гусев had no periods, so the period log gains nothing.
    EXPECT_EQ(LogKinds(s.dm.Exp).size(), 5u);
    // Three employee inserts, then the two EmpDel deletes.
    EXPECT_EQ(LogKinds(s.dm.Emp), (std::vector<quint32> { 4, 4, 4, 2, 2 }));
}

TEST(TdmEmpDelTest, OnAnEmptyTableDoesNothing)
{
    OpenStore s;
    s.addPeriod({ .begin = Day(2000, 1, 1) }); // a period of nobody stays
    // Does nothing when there is no employee, and leaves the unlinked period alone.
    s.dm.EmpDel();
    EXPECT_EQ(s.dm.Exp.recordCount(), 1);
    EXPECT_EQ(LogKinds(s.dm.Exp), std::vector<quint32> { 4 });
    EXPECT_TRUE(LogKinds(s.dm.Emp).empty());
}

TEST(TdmAfterScrollTest, EveryEmployeeMoveRefreshesTheSummaryOnceInstalled)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addEmployee(u"Волков"_s);
    s.dm.Emp.first(); // nothing installed yet: nothing happens
    QStringList seen;
    s.dm.setOutItog([&] { seen << s.dm.Emp.fieldByName(u"LName").asString(); });
    s.dm.Emp.next();
    s.dm.Emp.prior();
    ASSERT_TRUE(s.dm.Emp.locate(u"LName", u"Волков"_s));
    // One call for each move, locate included.
    EXPECT_EQ(seen, (QStringList { u"Волков"_s, u"Белов"_s, u"Волков"_s }));
}

TEST(TdmAfterScrollTest, PeriodsFollowTheEmployeeBeforeTheSummaryIsBuilt)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addPeriod({ .begin = Day(1990, 3, 1), .end = Day(1995, 8, 15), .tst = true, .chk = true });
    s.addEmployee(u"Волков"_s);
    QStringList seen;
    s.dm.setOutItog([&] {
        // The hook sees Exp already following the new employee, so the total is that employee's.
        seen << s.dm.Emp.fieldByName(u"LName").asString() + u':' + s.dm.ExpItog(Day(2005, 3, 1)).TST;
    });
    s.dm.Emp.first();
    s.dm.Emp.next();
    // Волков has no periods, so his total is empty text, not zero.
    EXPECT_EQ(seen, (QStringList { u"Белов:5 лет 5 месяцев 15 дней"_s, u"Волков:"_s }));
}

// ---------------------------------------------------------------------------
// Service results

TEST(TdmExpItogTest, ThreeKindsOnAReferenceDate)
{
    using testsupport::Period;
    struct Case {
        const char *name;
        std::vector<Period> periods;
        double vdt;
        TExpItog expected; // TST, STS, NST
    };
    const QString year1 = u"1 год 0 месяцев 1 день"_s;
    const double endOf2000 = Day(2000, 12, 31);
    // The 1993–1994 period has CHK false, so it is left out and the STS total comes from the first
    // period alone.
    const Case cases[] = {
        { "worked example",
            { { .begin = Day(1990, 3, 1), .end = Day(1995, 8, 15), .tst = true, .sts = true },
                { .begin = Day(1995, 8, 16), .tst = true, .nst = true },
                { .begin = Day(1993, 1, 1), .end = Day(1994, 12, 31), .sts = true, .chk = false } },
            double(Day(2005, 3, 1)),
            { u"15 лет 0 месяцев 1 день"_s, u"5 лет 5 месяцев 15 дней"_s, u"9 лет 6 месяцев 16 дней"_s } },
        { "all unselected",
            { { .begin = Day(2000, 1, 1), .tst = true, .sts = true, .nst = true, .chk = false },
                { .begin = Day(2001, 1, 1), .tst = true, .sts = true, .nst = true, .chk = std::nullopt } },
            endOf2000, { kZero, kZero, kZero } },
        { "open period counts to the reference day",
            { { .begin = Day(2000, 1, 1), .tst = true, .sts = true, .nst = true } }, endOf2000,
            { year1, year1, year1 } },
        { "open period on a mid-year day", { { .begin = Day(2000, 1, 1), .tst = true } },
            double(Day(2000, 6, 30)), { u"0 лет 6 месяцев 0 дней"_s, kZero, kZero } },
        { "end after the reference day is clamped",
            { { .begin = Day(2000, 1, 1), .end = Day(2005, 12, 31), .sts = true } }, endOf2000,
            { kZero, year1, kZero } },
        { "time of day is dropped", { { .begin = Day(2000, 1, 1), .nst = true } }, endOf2000 + 0.99,
            { kZero, kZero, year1 } },
        { "overlapping periods count once",
            { { .begin = Day(2000, 1, 1), .end = Day(2000, 12, 31), .tst = true },
                { .begin = Day(2000, 3, 1), .end = Day(2000, 4, 30), .tst = true } },
            endOf2000, { year1, kZero, kZero } },
        { "begins after the reference day", { { .begin = Day(2001, 6, 1), .tst = true } }, endOf2000,
            { kZero, kZero, kZero } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenStore s;
        s.addEmployee(u"Иванов"_s);
        for (const Period &p : c.periods)
            s.addPeriod(p);
        const TExpItog got = s.dm.ExpItog(c.vdt);
        EXPECT_EQ(got.TST, c.expected.TST);
        EXPECT_EQ(got.STS, c.expected.STS);
        EXPECT_EQ(got.NST, c.expected.NST);
    }
}

TEST(TdmExpItogTest, ZeroMeansToday)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    s.addPeriod({ .begin = Day(2000, 1, 1), .tst = true });
    TExpItog got;
    {
        testsupport::FixedToday today { QDate(2000, 6, 30) };
        // FixedToday pins today while it lives, and ExpItog(0) takes that day as the reference.
        got = s.dm.ExpItog(0);
    }
    EXPECT_EQ(got.TST, u"0 лет 6 месяцев 0 дней"_s);
}

TEST(TdmExpItogTest, NoPeriodsOrNoEmployeeGiveEmptyResults)
{
    OpenStore s;
    // No employee: all three results are empty.
    const TExpItog none = s.dm.ExpItog(Day(2005, 3, 1));
    EXPECT_TRUE(none.TST.isEmpty() && none.STS.isEmpty() && none.NST.isEmpty());
    s.addEmployee(u"Иванов"_s);
    // An employee with no periods also gets empty results, unlike periods that are all excluded,
    // which give the zero text.
    const TExpItog empty = s.dm.ExpItog(Day(2005, 3, 1));
    EXPECT_TRUE(empty.TST.isEmpty() && empty.STS.isEmpty() && empty.NST.isEmpty());
}

TEST(TdmExpItogTest, TheSummaryLeavesThePeriodListWhereItWasAndItsViewsUntold)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addEmployee(u"Волков"_s);
    // Added out of date order, so the view's sort shows in the position check.
    for (int y : { 2003, 2001, 2002 })
        s.addPeriod({ .begin = Day(y, 1, 1), .tst = true });
    s.dm.Exp.setRecNo(1);
    const Table::Bookmark before = s.dm.Exp.bookmark();
    const int empRow = s.dm.Emp.recNo();
    Recorder empViews, expViews;
    s.dm.Emp.addObserver(&empViews);
    s.dm.Exp.addObserver(&expViews);

    Pane pane;
    s.dm.pOutItog(Day(2005, 3, 1), pane);
    // Index 3 is the first total, after the heading, the name and Итого:. The three open periods
    // overlap, so they count once from 2001-01-01 to the reference day.
    EXPECT_EQ(pane.lines.value(3), u"  Трудовой, общий стаж - 4 года 2 месяца 1 день"_s);
    EXPECT_EQ(s.dm.Exp.bookmark(), before);
    EXPECT_EQ(s.dm.Exp.recNo(), 1);
    EXPECT_EQ(s.dm.Emp.recNo(), empRow);
    EXPECT_FALSE(s.dm.Exp.controlsDisabled());
    EXPECT_TRUE(expViews.events.isEmpty());
    EXPECT_TRUE(empViews.events.isEmpty());
    s.dm.Emp.removeObserver(&empViews);
    s.dm.Exp.removeObserver(&expViews);
}

// A store as years of edits leave it: each employee's versions spread
// through the file, edited, deleted, added later. Loaded again, every
// employee's summary and period list are those of the store that wrote it,
// and those read field by field; an edit after loading counts at once.
TEST(TdmExpItogTest, SummariesOfAStoreWithScatteredVersionsMatchTheFieldByFieldReading)
{
    OpenStore s;
    const qint32 a = s.addEmployee(u"Белов"_s);
    s.addPeriod({ .begin = Day(1990, 1, 1), .end = Day(1994, 6, 30), .tst = true, .sts = true });
    const qint32 b = s.addEmployee(u"Волков"_s);
    s.addPeriod({ .begin = Day(1985, 3, 1), .end = Day(1999, 1, 1), .tst = true, .nst = true });
    s.addPeriod({ .begin = Day(2000, 1, 1), .tst = true, .sts = true }); // open
    const auto moveTo = [&](qint32 id) { ASSERT_TRUE(s.dm.Emp.locate(u"ID", id)); };
    moveTo(a);
    s.addPeriod({ .begin = Day(1995, 2, 1), .end = Day(2001, 1, 1), .sts = true, .nst = true });
    s.addPeriod({ .begin = Day(1980, 1, 1), .end = Day(1981, 1, 1), .tst = true, .chk = false });
    s.addPeriod({ .begin = Day(2002, 1, 1), .tst = true }); // deleted below
    moveTo(b);
    s.dm.Exp.first(); // 1985: edited twice, later versions at the end
    // Two edits of the same period, one leaving CHK false and one true, each with a different end
    // date.
    for (const bool mark : { false, true }) {
        s.dm.Exp.edit();
        s.dm.Exp.fieldByName(u"CHK").setAsBoolean(mark);
        s.dm.Exp.fieldByName(u"DATEEND").setAsDateTime(Day(mark ? 1998 : 1997, 1, 1));
        s.dm.Exp.post();
    }
    moveTo(a);
    s.dm.Exp.last();
    // Deletes a's latest period, the 2002 one.
    s.dm.Exp.del();

    store::Tdm loaded;
    const store::Packet emp = s.dm.Emp.toPacket();
    const store::Packet exp = s.dm.Exp.toPacket();
    loaded.OpenLinked([&](Table &t) { t.loadFromPacket(&t == &loaded.Emp ? emp : exp); });
    const qint32 day = Day(2010, 6, 1);
    const auto fieldByField
        = [&](store::Tdm &dm) { return store::ItogOf(store::TotalsOnDay(store::ReadPeriods(dm.Exp), day)); };
    const auto places = [](store::Tdm &dm) {
        QStringList list;
        for (const store::PeriodRow &row : store::ReadPeriods(dm.Exp))
            list << QString::number(row.id) + u' ' + QString::number(*row.begin);
        return list;
    };
    for (const qint32 id : { a, b }) {
        SCOPED_TRACE(id);
        moveTo(id);
        ASSERT_TRUE(loaded.Emp.locate(u"ID", id));
        const TExpItog got = loaded.ExpItog(day);
        const TExpItog want = fieldByField(loaded);
        EXPECT_EQ(got.TST, want.TST);
        EXPECT_EQ(got.STS, want.STS);
        EXPECT_EQ(got.NST, want.NST);
        EXPECT_FALSE(got.TST.isEmpty());
        // The reloaded store must give what the store that wrote the packet gives.
        const TExpItog before = s.dm.ExpItog(day);
        EXPECT_EQ(got.TST, before.TST);
        EXPECT_EQ(got.STS, before.STS);
        EXPECT_EQ(got.NST, before.NST);
        EXPECT_EQ(places(loaded), places(s.dm));
    }
    // Unmarking the employee's last counted period changes what the summary counts.
    loaded.Exp.first();
    loaded.Exp.edit();
    loaded.Exp.fieldByName(u"CHK").setAsBoolean(false);
    loaded.Exp.post();
    const TExpItog afterEdit = loaded.ExpItog(day);
    EXPECT_EQ(afterEdit.TST, fieldByField(loaded).TST);
    EXPECT_EQ(afterEdit.NST, fieldByField(loaded).NST);
    // The original store still counts that period, so its NST must now differ.
    EXPECT_NE(afterEdit.NST, s.dm.ExpItog(day).NST);
}

TEST(TdmExpItogTest, AFailedCalculationEmptiesAllThreeAndRestoresThePosition)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    s.addPeriod({ .begin = Day(2000, 1, 1), .end = Day(2000, 12, 31), .tst = true, .sts = true });
    s.addPeriod({ .begin = Day(2001, 1, 1), .nst = true }); // open: runs to the reference day
    s.dm.Exp.first();
    // A reference day beyond the year 9999 is no date the sum accepts; the
    // continuous service is computed last, after the other two succeeded.
    const double farFuture = Day(9999, 12, 31) + 1000.0;
    const TExpItog got = s.dm.ExpItog(farFuture);
    EXPECT_TRUE(got.TST.isEmpty());
    EXPECT_TRUE(got.STS.isEmpty());
    EXPECT_TRUE(got.NST.isEmpty());
    // Even after the failure Exp is back on its first row and its views are enabled.
    EXPECT_EQ(s.dm.Exp.recNo(), 0);
    EXPECT_FALSE(s.dm.Exp.controlsDisabled());

    Pane pane;
    s.dm.pOutItog(farFuture, pane);
    // The labels are still written, each with an empty value.
    EXPECT_EQ(pane.lines.mid(3),
        (QStringList { u"  Трудовой, общий стаж - "_s, u"  Страховой, дающий право на льготы стаж - "_s,
            u"  Непрерывный стаж - "_s }));
}

// ---------------------------------------------------------------------------
// The summary text

TEST(TdmSummaryTest, PaneLinesForTheEmployeeCases)
{
    const QString heading = u"Итоги по стажу на "_s + platform::FormatShortDate(QDate(2005, 3, 1));
    const QStringList labelsOnly { u"Итого:"_s, u"  Трудовой, общий стаж - "_s,
        u"  Страховой, дающий право на льготы стаж - "_s, u"  Непрерывный стаж - "_s };

    OpenStore s;
    Pane pane;
    // The half day is ignored in the heading; with no employee the pane holds only the heading.
    s.dm.pOutItog(Day(2005, 3, 1) + 0.5, pane);
    EXPECT_EQ(pane.lines, QStringList { heading }); // no employee: the heading alone

    s.addEmployee(u"Иванов"_s, u"Пётр"_s); // no patronymic, no periods
    s.dm.pOutItog(Day(2005, 3, 1), pane);
    // With a null patronymic the name line ends in a blank, and with no periods the labels have no
    // values.
    EXPECT_EQ(pane.lines, (QStringList { heading, u"Иванов Пётр "_s } + labelsOnly));

    s.addEmployee(u"Петров"_s, QString(), u"Ильич"_s);
    s.addPeriod({ .begin = Day(1990, 3, 1), .end = Day(1995, 8, 15), .tst = true, .sts = true });
    s.addPeriod({ .begin = Day(1995, 8, 16), .tst = true, .nst = true });
    s.dm.pOutItog(Day(2005, 3, 1), pane);
    // The empty first name leaves two blanks between surname and patronymic.
    EXPECT_EQ(pane.lines,
        (QStringList { heading, u"Петров  Ильич"_s, u"Итого:"_s,
            u"  Трудовой, общий стаж - 15 лет 0 месяцев 1 день"_s,
            u"  Страховой, дающий право на льготы стаж - 5 лет 5 месяцев 15 дней"_s,
            u"  Непрерывный стаж - 9 лет 6 месяцев 16 дней"_s }));
}

TEST(TdmSummaryTest, WordFormsComeFromTheArithmetic)
{
    store::Tdm dm;
    // Each helper chooses the word for its number: 1 year, 3 months, 11 days.
    EXPECT_EQ(dm.WrYears(1), u"год"_s);
    EXPECT_EQ(dm.WrMonths(3), u"месяца"_s);
    EXPECT_EQ(dm.WrDays(11), u"дней"_s);
}

} // namespace
