/*
 * Builds from a read WorkBook and the open tables a plan the clerk can adjust before anything is
 * written, and then writes it. Each person is matched to stored employees by folded name, and each
 * proposed period is compared with that employee's stored periods and ticked unless it is already
 * present. setEmployee repeats the comparison when another employee is chosen, and Apply inserts
 * new employees and ticked periods within one change unit.
 */
#include "importer/importPlan.h"

#include "core/serviceLength.h"
#include "store/empFinder.h"
#include "store/table.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <span>

using namespace Qt::StringLiterals;

namespace importer {

namespace {

std::vector<Employee> ReadEmployees(store::Table &emp)
{
    std::vector<Employee> employees;
    // An inactive table gives no employees, so every person gets no match and becomes new.
    if (!emp.active())
        return employees;
    store::Field &id = emp.fieldByName(u"ID");
    store::Field &last = emp.fieldByName(u"LName");
    store::Field &first = emp.fieldByName(u"FName");
    store::Field &middle = emp.fieldByName(u"MName");
    emp.withEveryRecord([&] {
        employees.push_back({ id.asInteger(), last.asString(), first.asString(), middle.asString() });
    });
    return employees;
}

// Both ends inclusive; an open end and a missing begin reach as far as days go.
bool Overlap(const ProposedPeriod &p, const store::PeriodRow &s)
{
    constexpr qint32 kLast = std::numeric_limits<qint32>::max();
    // A stored row without a begin counts from day 0 and an open end reaches the last day, so
    // proposed 10–20 overlaps stored 20–30 on day 20.
    return p.begin <= s.end.value_or(kLast) && s.begin.value_or(0) <= p.end.value_or(kLast);
}

void Compare(PlannedPeriod &planned, const std::vector<store::PeriodRow> &stored)
{
    planned.relation = Relation::New;
    planned.stored.clear();
    for (size_t i = 0; i < stored.size(); ++i) {
        const store::PeriodRow &s = stored[i];
        // Equal begins and ends mark the period present, with two open ends counting as equal and
        // a stored row without a begin never matching. This drops the overlaps found so far and
        // ends the search.
        if (s.begin == planned.period.begin && s.end == planned.period.end) {
            planned.relation = Relation::Present;
            planned.stored = { i };
            break;
        }
        if (Overlap(planned.period, s)) {
            planned.relation = Relation::Overlaps;
            planned.stored.push_back(i);
        }
    }
    // Present periods start unticked; new and overlapping ones start ticked.
    planned.ticked = planned.relation != Relation::Present;
}

store::PeriodRow RowOf(const PlannedPeriod &p)
{
    return { 0, p.place, p.period.begin, p.period.end, p.period.tst, p.period.sts, p.period.nst,
        p.period.chk };
}

} // namespace

QString NameKey(const QString &last, const QString &first, const QString &middle)
{
    return store::FoldForSearch(last) + u'\n' + store::FoldForSearch(first) + u'\n'
        + store::FoldForSearch(middle);
}

ImportPlan::ImportPlan(WorkBook book, store::Tdm &dm)
    : fBook(std::move(book))
    , fStored(store::ReadAllPeriods(dm.Exp, true))
    , fPlaceSize(dm.Exp.fieldByName(u"PLACE").size())
{
    QHash<QString, std::vector<Employee>> byName;
    for (Employee &e : ReadEmployees(dm.Emp))
        byName[NameKey(e.last, e.first, e.middle)].push_back(std::move(e));

    persons.reserve(fBook.persons.size());
    for (Person &person : fBook.persons) {
        PersonPlan plan;
        plan.matches = byName.value(NameKey(person.last, person.first, person.middle));
        plan.person = std::move(person);
        for (const ProposedPeriod &p : plan.person.periods)
            plan.periods.push_back({ p, store::TextAsStored(p.place(), fPlaceSize), {}, {}, true });
        persons.push_back(std::move(plan));
        // One match is that employee; several wait for the clerk.
        const auto &matches = persons.back().matches;
        // setEmployee indexes persons, so it runs only after the push; no match, or several,
        // leaves employee 0.
        setEmployee(persons.size() - 1, matches.size() == 1 ? matches.front().id : 0);
        // take is false only when several employees share the name, which leaves the choice to the
        // clerk.
        persons.back().take = matches.size() <= 1;
    }
    fBook.persons.clear();
}

void ImportPlan::setEmployee(size_t person, qint32 employee)
{
    PersonPlan &plan = persons[person];
    plan.employee = employee;
    // Employee 0 stands for a new employee with no stored periods, so every period compares as new
    // and ticked, and an earlier unticking is lost on each call.
    const std::span<const store::PeriodRow> stored
        = employee ? fStored.of(employee) : std::span<const store::PeriodRow>();
    plan.stored.assign(stored.begin(), stored.end());
    for (PlannedPeriod &p : plan.periods)
        Compare(p, plan.stored);
}

store::TExpItog ImportPlan::after(size_t person, qint32 refDay) const
{
    const PersonPlan &plan = persons[person];
    std::vector<store::PeriodRow> rows = plan.stored;
    if (plan.take) {
        for (const PlannedPeriod &p : plan.periods) {
            if (p.ticked)
                rows.push_back(RowOf(p));
        }
    }
    return store::ItogOf(store::TotalsOnDay(rows, refDay));
}

bool ImportPlan::writesAnything() const
{
    for (const PersonPlan &plan : persons) {
        if (!plan.take)
            continue;
        // A taken person with no employee counts as a write even with nothing ticked, because
        // Apply inserts the employee anyway.
        if (plan.employee == 0)
            return true;
        for (const PlannedPeriod &p : plan.periods) {
            if (p.ticked)
                return true;
        }
    }
    return false;
}

Applied Apply(store::Tdm &dm, const ImportPlan &plan)
{
    Applied applied;
    // Held for the whole loop, so every insert below belongs to one change unit.
    const store::Tdm::ChangeUnit unit(dm);
    store::Table &emp = dm.Emp;
    store::Table &exp = dm.Exp;
    for (const PersonPlan &person : plan.persons) {
        if (!person.take)
            continue;
        const bool anyTicked = std::any_of(
            person.periods.begin(), person.periods.end(), [](const PlannedPeriod &p) { return p.ticked; });
        // A new employee is inserted even when no period is ticked. An existing one is skipped
        // when nothing is ticked or its ID is not found, so periods are inserted only while Emp
        // stands on that person's employee.
        if (person.employee == 0) {
            emp.insert();
            emp.fieldByName(u"LName").setAsString(person.person.last);
            emp.fieldByName(u"FName").setAsString(person.person.first);
            emp.fieldByName(u"MName").setAsString(person.person.middle);
            emp.post();
            ++applied.employees;
        } else if (!anyTicked || !emp.locate(u"ID", person.employee)) {
            continue;
        }
        for (const PlannedPeriod &p : person.periods) {
            if (!p.ticked)
                continue;
            // No employee column is set here; each row is posted right after Emp was positioned on
            // the employee.
            exp.insert();
            exp.fieldByName(u"PLACE").setAsString(p.place);
            exp.fieldByName(u"DATEBEG").setAsDateTime(p.period.begin);
            // An open end leaves DATEEND unset.
            if (p.period.end)
                exp.fieldByName(u"DATEEND").setAsDateTime(*p.period.end);
            exp.fieldByName(u"TST").setAsBoolean(p.period.tst);
            exp.fieldByName(u"STS").setAsBoolean(p.period.sts);
            exp.fieldByName(u"NST").setAsBoolean(p.period.nst);
            exp.fieldByName(u"CHK").setAsBoolean(p.period.chk);
            exp.post();
            ++applied.periods;
        }
    }
    return applied;
}

} // namespace importer
