#pragma once

// From what a file states about one person to the periods it yields: the
// rules every file kind shares.

#include "importer/workBook.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace importer {

// A period the file states as a period (an insured period, a period of
// work of an extract).
struct StatedPeriod {
    QString employer;
    QString position;
    qint32 begin = 0;
    std::optional<qint32> end;
    qint64 line = 0;
};

// What a file states about one person.
struct Career {
    std::vector<Event> events; // cancelled ones already left out
    std::vector<StatedPeriod> insured; // of one reporting year each
    std::vector<StatedPeriod> worked; // already periods
};

// Per employer, in date order: a hire opens a period, a dismissal closes the
// open one; other events do not split it. Insured periods of one employer
// that overlap or touch join; those within a period the events give add
// nothing. What cannot be made without guessing becomes a warning.
void MakePeriods(Career career, Person &person);

// The persons of a file, one for each СНИЛС or, without one, each name
// (folded): a person may come in several parts or rows.
class PersonIndex {
public:
    // The person's position in `persons`, where it is added when new.
    size_t add(std::vector<Person> &persons, Person person, bool &added);

private:
    QHash<QString, size_t> fIndex;
};

// The day of electronic work books' beginning: events before it are
// flagged for the clerk to check against the paper book.
qint32 ElectronicBooksBegin();

// A date as "YYYY-MM-DD" (also "DD.MM.YYYY" when dotted is true); none when
// it is not one or the day does not exist.
std::optional<qint32> ParseDate(QStringView text, bool dotted);

// A name as a filing program wrote it, cleaned of what is plainly an
// artefact: blanks and line breaks at either end, a line break inside
// (joined by a space), a backslash before a quote.
QString CleanName(QStringView text);

} // namespace importer
