#pragma once

// What an import would do to the tables: each person of a file matched to
// an employee, each proposed period compared with the periods stored, and
// the summary each person would have afterwards, all worked out without
// changing a table; then the writing of what the clerk ticked, as one change.

#include "importer/workBook.h"
#include "store/periodList.h"
#include "store/uDM.h"

#include <QString>

#include <vector>

namespace importer {

// An employee of the list.
struct Employee {
    qint32 id = 0;
    QString last;
    QString first;
    QString middle;
};

// How a proposed period stands to the periods stored.
enum class Relation {
    New,
    Present, // a stored period has the same dates
    Overlaps, // stored periods share days with it
};

struct PlannedPeriod {
    ProposedPeriod period;
    QString place; // as the place field will store it
    Relation relation = Relation::New;
    std::vector<size_t> stored; // the stored periods it equals or overlaps, as PersonPlan::stored counts them
    bool ticked = true;
};

struct PersonPlan {
    Person person;
    std::vector<Employee> matches; // employees of the same name, in the list's order
    qint32 employee = 0; // the one the periods go to; 0: a new employee
    bool take = true; // imported at all; a name that several employees have waits for the clerk's choice
    std::vector<store::PeriodRow> stored; // the employee's periods, by hiring date
    std::vector<PlannedPeriod> periods;
};

class ImportPlan {
public:
    // Reads the employees and their periods; the tables do not move.
    ImportPlan(WorkBook book, store::Tdm &dm);

    // The file's kind, employers and signature; its persons are in `persons`.
    const WorkBook &book() const { return fBook; }
    std::vector<PersonPlan> persons;

    // Sends the person's periods to this employee (0: a new one) and
    // compares them again; a period equal to a stored one is unticked.
    void setEmployee(size_t person, qint32 employee);
    // The three results the person's employee would have on refDay: the
    // stored periods and the ticked ones, as the summary counts them.
    store::TExpItog after(size_t person, qint32 refDay) const;
    // Whether anything would be written.
    bool writesAnything() const;

private:
    WorkBook fBook;
    store::AllPeriods fStored;
    int fPlaceSize;
};

// Surname, first name and patronymic folded as a name search folds them,
// one key for the three.
QString NameKey(const QString &last, const QString &first, const QString &middle);

struct Applied {
    int employees = 0;
    int periods = 0;
};
// Writes the ticked periods of the persons taken, and the new employees, as
// one change of the tables (one journal record). The last employee written
// to becomes current. Table errors propagate.
Applied Apply(store::Tdm &dm, const ImportPlan &plan);

} // namespace importer
