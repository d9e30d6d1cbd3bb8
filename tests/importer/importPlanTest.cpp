// The plan of an import: persons matched to employees by their folded
// names, proposed periods compared with the stored ones, the summary after
// the import, all without a change of the tables; then the writing, as one
// step that undo takes back whole.

#include "importer/importPlan.h"
#include "store/periodList.h"
#include "store/undoHistory.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::Day;
using testsupport::Period;

namespace {

// Builds a person from the three name parts and moves in the proposed periods; an empty `middle`,
// passed as `{}`, is a name without a patronymic.
importer::Person PersonNamed(const QString &last, const QString &first, const QString &middle,
    std::vector<importer::ProposedPeriod> periods = {})
{
    importer::Person p;
    p.last = last;
    p.first = first;
    p.middle = middle;
    p.periods = std::move(periods);
    return p;
}

// Builds a proposed period from day numbers as `Day` returns them; an empty `end` makes the period
// open, and fields not set here keep the defaults of `ProposedPeriod`.
importer::ProposedPeriod Proposed(qint32 begin, std::optional<qint32> end, const QString &place = u"Школа"_s)
{
    importer::ProposedPeriod p;
    p.employer = place;
    p.begin = begin;
    p.end = end;
    return p;
}

importer::WorkBook Book(std::vector<importer::Person> persons)
{
    importer::WorkBook book;
    book.persons = std::move(persons);
    return book;
}

// The tables as a test compares them: every employee with his periods.
QStringList Tables(store::Tdm &dm)
{
    // One line per employee as "LName FName" with no middle name, so two employees who differ only
    // in patronymic give equal lines; under it, one indented line per period.
    QStringList lines;
    // All periods are read once, before the walk over the employees, and then picked out by
    // employee ID.
    const store::AllPeriods all = store::ReadAllPeriods(dm.Exp, true);
    dm.Emp.withEveryRecord([&] {
        lines << dm.Emp.fieldByName(u"LName").asString() + u' ' + dm.Emp.fieldByName(u"FName").asString();
        // Each period line is begin (-1 when it has none), "..", end or "open", the place, then
        // the four flags tst, sts, nst and chk as digits, e.g. "1101" for tst, sts and chk set.
        for (const store::PeriodRow &p : all.of(dm.Emp.fieldByName(u"ID").asInteger()))
            lines << u"  "_s + QString::number(p.begin.value_or(-1)) + u".."_s
                    + (p.end ? QString::number(*p.end) : u"open"_s) + u' ' + p.place + u' '
                    + QString::number(p.tst) + QString::number(p.sts) + QString::number(p.nst)
                    + QString::number(p.chk);
    });
    return lines;
}

TEST(ImportPlan, PersonsGoToTheEmployeeOfTheirFoldedName)
{
    testsupport::OpenStore s;
    // The stored name differs from the proposed "Ёлкина Мария Петровна" only in case, ё against е
    // and spaces around the patronymic, so folding has to treat these as the same name.
    const qint32 elkina = s.addEmployee(u"ЕЛКИНА"_s, u"мария"_s, u" Петровна "_s);
    const qint32 ivanov1 = s.addEmployee(u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
    const qint32 ivanov2 = s.addEmployee(u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
    s.addEmployee(u"Смирнов"_s, u"Олег"_s, u"Игоревич"_s);
    const importer::ImportPlan plan(
        Book({ PersonNamed(u"Ёлкина"_s, u"Мария"_s, u"Петровна"_s),
            PersonNamed(u"Иванов"_s, u"Иван"_s, u"Иванович"_s), PersonNamed(u"Смирнов"_s, u"Олег"_s, {}) }),
        s.dm);
    ASSERT_EQ(plan.persons.size(), 3u);
    // Per person, in book order: the IDs of every matching employee, the chosen employee (0 when
    // none is chosen or a new one is to be made) and whether the person is loaded at all.
    const struct {
        std::vector<qint32> matches;
        qint32 employee;
        bool take;
    } expected[] = {
        { { elkina }, elkina, true },
        // Several: the clerk picks, until then nothing is loaded.
        { { ivanov1, ivanov2 }, 0, false },
        // No patronymic is another name: a new employee.
        { {}, 0, true },
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // The IDs are collected in the order the plan lists the matches, which must equal the
        // order the employees were added.
        std::vector<qint32> matches;
        for (const importer::Employee &e : plan.persons[i].matches)
            matches.push_back(e.id);
        EXPECT_EQ(matches, expected[i].matches);
        EXPECT_EQ(plan.persons[i].employee, expected[i].employee);
        EXPECT_EQ(plan.persons[i].take, expected[i].take);
    }
}

TEST(ImportPlan, ProposedPeriodsAreComparedWithTheStoredOnes)
{
    testsupport::OpenStore s;
    const qint32 id = s.addEmployee(u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
    // Stored index 0 is the closed year at the school and index 1 the open period at the factory;
    // `PlannedPeriod::stored` holds indexes into this list.
    s.addPeriod({ u"Школа"_s, Day(2000, 1, 1), Day(2000, 12, 31) });
    s.addPeriod({ u"Завод"_s, Day(2005, 3, 1), std::nullopt });
    const struct {
        const char *name;
        importer::ProposedPeriod period;
        importer::Relation relation;
        std::vector<size_t> stored;
    } cases[] = {
        { "same dates", Proposed(Day(2000, 1, 1), Day(2000, 12, 31), u"Другое"_s),
            importer::Relation::Present, { 0 } },
        { "shares days", Proposed(Day(2000, 6, 1), Day(2001, 2, 1)), importer::Relation::Overlaps, { 0 } },
        { "touches the end", Proposed(Day(2001, 1, 1), Day(2001, 12, 31)), importer::Relation::New, {} },
        { "within an open one", Proposed(Day(2010, 1, 1), std::nullopt), importer::Relation::Overlaps,
            { 1 } },
        { "spans both", Proposed(Day(1999, 1, 1), Day(2006, 1, 1)), importer::Relation::Overlaps, { 0, 1 } },
        { "the open one again", Proposed(Day(2005, 3, 1), std::nullopt), importer::Relation::Present, { 1 } },
    };
    std::vector<importer::ProposedPeriod> periods;
    for (const auto &c : cases)
        periods.push_back(c.period);
    importer::ImportPlan plan(Book({ PersonNamed(u"Иванов"_s, u"Иван"_s, u"Иванович"_s, periods) }), s.dm);
    ASSERT_EQ(plan.persons[0].employee, id);
    // The plan reads the matched employee's stored periods in the order they were added.
    ASSERT_EQ(plan.persons[0].stored.size(), 2u);
    EXPECT_EQ(plan.persons[0].stored[1].place, u"Завод"_s);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const importer::PlannedPeriod &p = plan.persons[0].periods[i];
        EXPECT_EQ(p.relation, cases[i].relation);
        EXPECT_EQ(p.stored, cases[i].stored);
        // What is there already is not loaded twice, unless the clerk says so.
        EXPECT_EQ(p.ticked, cases[i].relation != importer::Relation::Present);
    }

    // Sent to a new employee, nothing is there yet.
    plan.setEmployee(0, 0);
    EXPECT_TRUE(plan.persons[0].stored.empty());
    for (const importer::PlannedPeriod &p : plan.persons[0].periods) {
        EXPECT_EQ(p.relation, importer::Relation::New);
        EXPECT_TRUE(p.ticked);
    }
}

TEST(ImportPlan, TheSummaryAfterCountsTheTickedPeriodsWithoutTouchingTheTables)
{
    testsupport::OpenStore s;
    s.addEmployee(u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
    // The stored school year has tst, sts and chk set but not nst, so only the proposed period
    // counts toward NST.
    s.addPeriod({ u"Школа"_s, Day(2000, 1, 1), Day(2000, 12, 31), true, true, false, true });
    importer::ProposedPeriod next = Proposed(Day(2001, 1, 1), Day(2002, 3, 15));
    next.nst = true;
    // A place longer than the field is cut as typed text is.
    next.employer = QString(120, u'ж');
    importer::ImportPlan plan(Book({ PersonNamed(u"Иванов"_s, u"Иван"_s, u"Иванович"_s, { next }) }), s.dm);
    const QStringList tablesBefore = Tables(s.dm);
    // The planned period already carries the cut place, at 100 characters, before anything is
    // written.
    EXPECT_EQ(plan.persons[0].periods[0].place, QString(100, u'ж'));

    const qint32 refDay = Day(2005, 3, 1);
    // The summary for person 0 as of `refDay` joins the stored periods with the ticked proposed
    // ones.
    const store::TExpItog both = plan.after(0, refDay);
    EXPECT_EQ(both.TST, u"2 года 2 месяца 15 дней"_s);
    EXPECT_EQ(both.STS, u"2 года 2 месяца 15 дней"_s);
    EXPECT_EQ(both.NST, u"1 год 2 месяца 15 дней"_s);

    // The stored year alone: December has 31 days, a month counts 30.
    plan.persons[0].periods[0].ticked = false;
    // With the proposed period unticked only the stored year counts: 2000 gives a year, and 31
    // December is one day more because a month counts 30 days.
    EXPECT_EQ(plan.after(0, refDay).TST, u"1 год 0 месяцев 1 день"_s);
    plan.persons[0].periods[0].ticked = true;
    // A person who is not taken adds nothing, even with his periods ticked.
    plan.persons[0].take = false;
    EXPECT_EQ(plan.after(0, refDay).TST, u"1 год 0 месяцев 1 день"_s);
    EXPECT_EQ(Tables(s.dm), tablesBefore);
}

TEST(ImportPlan, LoadingWritesTheTickedPeriodsAndNewEmployeesAsOneStep)
{
    testsupport::OpenStore s;
    s.addEmployee(u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
    s.addPeriod({ u"Школа"_s, Day(2000, 1, 1), Day(2000, 12, 31), true, true, false, true });
    s.addEmployee(u"Петров"_s, u"Пётр"_s, {});
    s.addEmployee(u"Петров"_s, u"Пётр"_s, {});
    const QStringList before = Tables(s.dm);
    // The history is made while the tables still equal `before`, so its undo must return to that
    // state.
    store::UndoHistory history(s.dm);

    importer::ProposedPeriod open = Proposed(Day(2003, 2, 1), std::nullopt, u"Завод"_s);
    open.position = u"токарь"_s;
    open.nst = true;
    open.chk = false;
    importer::ImportPlan plan(
        Book({
            PersonNamed(u"Иванов"_s, u"Иван"_s, u"Иванович"_s,
                { Proposed(Day(2000, 1, 1), Day(2000, 12, 31)), open }),
            PersonNamed(
                u"Смирнов"_s, u"Олег"_s, {}, { Proposed(Day(1990, 5, 1), Day(1991, 4, 30), u"Цех"_s) }),
            // Two employees of that name and no choice: left alone.
            PersonNamed(u"Петров"_s, u"Пётр"_s, {}, { Proposed(Day(1995, 1, 1), std::nullopt) }),
        }),
        s.dm);
    ASSERT_TRUE(plan.writesAnything());

    // `begin` and `capture` around `Apply` make the whole import a single undo step of the Import
    // kind.
    history.begin();
    const importer::Applied applied = importer::Apply(s.dm, plan);
    history.capture(store::StepSummary::Import);
    // One new employee (Смирнов) and two periods: the factory one and the workshop one; the school
    // year is Present, unticked, and is not written again.
    EXPECT_EQ(applied.employees, 1);
    EXPECT_EQ(applied.periods, 2);
    // The position follows the place after a comma, and the flags 1110 show nst set and chk
    // cleared as given.
    const QString factory = QString::number(Day(2003, 2, 1)) + u"..open Завод, токарь 1110"_s;
    // Employees appear in record order, so the new Смирнов comes last, and the two Петров keep no
    // periods because neither was chosen.
    EXPECT_EQ(Tables(s.dm),
        (QStringList { u"Иванов Иван"_s,
            u"  "_s + QString::number(Day(2000, 1, 1)) + u".."_s + QString::number(Day(2000, 12, 31))
                + u" Школа 1101"_s,
            u"  "_s + factory, u"Петров Пётр"_s, u"Петров Пётр"_s, u"Смирнов Олег"_s,
            u"  "_s + QString::number(Day(1990, 5, 1)) + u".."_s + QString::number(Day(1991, 4, 30))
                + u" Цех 1101"_s }));
    // The last employee written to is the current one.
    EXPECT_EQ(s.dm.Emp.fieldByName(u"LName").asString(), u"Смирнов"_s);

    ASSERT_TRUE(history.nextUndo());
    EXPECT_EQ(history.nextUndo()->kind, store::StepSummary::Import);
    // One undo takes back both new periods and the new employee; nothing else is left to undo.
    history.undo();
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(Tables(s.dm), before);
}

TEST(ImportPlan, NothingTickedWritesNothing)
{
    testsupport::OpenStore s;
    s.addEmployee(u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
    s.addPeriod({ u"Школа"_s, Day(2000, 1, 1), Day(2000, 12, 31) });
    // The only proposed period equals the stored one, so it is Present and unticked, and the plan
    // has nothing to write.
    importer::ImportPlan plan(Book({ PersonNamed(u"Иванов"_s, u"Иван"_s, u"Иванович"_s,
                                  { Proposed(Day(2000, 1, 1), Day(2000, 12, 31)) }) }),
        s.dm);
    EXPECT_FALSE(plan.writesAnything());
    const QStringList before = Tables(s.dm);
    // `Apply` still runs on a plan that writes nothing, and it reports zero periods without
    // changing the tables.
    EXPECT_EQ(importer::Apply(s.dm, plan).periods, 0);
    EXPECT_EQ(Tables(s.dm), before);
}

} // namespace
